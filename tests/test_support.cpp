// Scratch directories, fixture files and a reader of the simulator's JSON report.
#include "test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

ScratchDir::ScratchDir()
{
    char pattern[] = "/tmp/pelvan37-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

std::size_t SkipSpace(const std::string& s, std::size_t i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r')) ++i;
    return i;
}

// The end (one past) of the value that starts at i.
std::size_t ValueEnd(const std::string& s, std::size_t i)
{
    if (s[i] == '"') {
        for (++i; i < s.size(); ++i) {
            if (s[i] == '\\') ++i;
            else if (s[i] == '"') return i + 1;
        }
        return s.size();
    }
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        for (; i < s.size(); ++i) {
            if (s[i] == '"') {
                i = ValueEnd(s, i) - 1;
                continue;
            }
            if (s[i] == '{' || s[i] == '[') ++depth;
            if (s[i] == '}' || s[i] == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return s.size();
    }
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
    return i;
}

// The value under one key of an object, or one index of an array, at [begin, end).
bool Step(const std::string& s, std::size_t& begin, std::size_t& end, const std::string& key)
{
    std::size_t i = SkipSpace(s, begin);
    if (i >= end) return false;
    bool array = s[i] == '[';
    if (s[i] != '{' && !array) return false;
    int index = array ? std::atoi(key.c_str()) : -1;
    ++i;
    for (int n = 0;; ++n) {
        i = SkipSpace(s, i);
        if (i >= end || s[i] == '}' || s[i] == ']') return false;
        std::string name;
        if (!array) {
            std::size_t nameEnd = ValueEnd(s, i);
            name = s.substr(i + 1, nameEnd - i - 2);
            i = SkipSpace(s, nameEnd);
            ++i;  // ':'
            i = SkipSpace(s, i);
        }
        std::size_t valueEnd = ValueEnd(s, i);
        if ((array && n == index) || (!array && name == key)) {
            begin = i;
            end = valueEnd;
            return true;
        }
        i = SkipSpace(s, valueEnd);
        if (i < end && s[i] == ',') ++i;
    }
}

}  // namespace

std::string JsonField(const std::string& json, const std::string& path)
{
    std::size_t begin = 0, end = json.size();
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t dot = path.find('.', from);
        std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!Step(json, begin, end, key)) return "";
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return json.substr(begin, end - begin);
}

std::string JsonString(const std::string& json, const std::string& path)
{
    std::string raw = JsonField(json, path);
    if (raw.size() < 2 || raw.front() != '"') return "";
    std::string out;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out.push_back(raw[i]);
            continue;
        }
        char c = raw[++i];
        if (c == 'n') out.push_back('\n');
        else if (c == 'r') out.push_back('\r');
        else if (c == 'u') {
            out.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 4), nullptr, 16)));
            i += 4;
        } else out.push_back(c);
    }
    return out;
}

long long JsonNumber(const std::string& json, const std::string& path)
{
    std::string raw = JsonField(json, path);
    return raw.empty() ? -1 : std::stoll(raw);
}
