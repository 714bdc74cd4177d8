// Small helpers shared by the tests: scratch directories, fixture files, report fields.
#pragma once
#include <string>

// Makes a fresh directory and makes it the current one; goes back and removes it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

void WriteFile(const std::string& path, const std::string& bytes);

// The value at a dotted path ("final.cursor.row", "snaps.a.text") of a report as compact JSON
// text (members in the report's order); empty when absent.
std::string JsonField(const std::string& json, const std::string& path);
// The string value at a path, unescaped; an array index is written as ".3".
std::string JsonString(const std::string& json, const std::string& path);
long long JsonNumber(const std::string& json, const std::string& path);
