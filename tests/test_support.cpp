// Scratch directories, fixture files and a reader of the simulator's JSON report (nlohmann-json).
#include "test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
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

using Json = nlohmann::ordered_json;

// The value at a dotted path, or null when the report does not parse or holds no such value.
const Json* ValueAt(const Json& root, const std::string& path)
{
    const Json* at = &root;
    std::size_t from = 0;
    for (;;) {
        std::size_t dot = path.find('.', from);
        std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (at->is_object()) {
            auto member = at->find(key);
            if (member == at->end()) return nullptr;
            at = &*member;
        } else if (at->is_array()) {
            if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos) return nullptr;
            std::size_t index = std::stoul(key);
            if (index >= at->size()) return nullptr;
            at = &(*at)[index];
        } else {
            return nullptr;
        }
        if (dot == std::string::npos) return at;
        from = dot + 1;
    }
}

// The last report parsed is kept: a test reads many values of one report in a row.
const Json& Parse(const std::string& json)
{
    static std::string text;
    static Json root = Json::value_t::discarded;
    if (root.is_discarded() || json != text) {
        text = json;
        root = Json::parse(json, nullptr, false);
    }
    return root;
}

}  // namespace

std::string JsonField(const std::string& json, const std::string& path)
{
    const Json& root = Parse(json);
    const Json* value = ValueAt(root, path);
    return value ? value->dump() : "";
}

std::string JsonString(const std::string& json, const std::string& path)
{
    const Json& root = Parse(json);
    const Json* value = ValueAt(root, path);
    return value && value->is_string() ? value->get<std::string>() : "";
}

long long JsonNumber(const std::string& json, const std::string& path)
{
    const Json& root = Parse(json);
    const Json* value = ValueAt(root, path);
    return value && value->is_number_integer() ? value->get<long long>() : -1;
}
