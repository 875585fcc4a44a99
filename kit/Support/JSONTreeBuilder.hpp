#pragma once
// Builds a document tree from nlohmann's public SAX events, for readers that
// watch the events themselves (the depth, the keys they step over) and hand
// the rest on. The library's own builder is internal and may change between
// its releases. The first failed event stops the parse: sax_parse answers
// false and the tree holds what was read before it.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vellquin {

class JSONTreeBuilder {
public:
    using Json = nlohmann::json;

    explicit JSONTreeBuilder(Json& result) : root_(result) {}

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)); }
    bool string(Json::string_t& value) { return place(Json(value)); }
    bool binary(Json::binary_t& value) { return place(Json::binary(value)); }

    bool start_object(std::size_t) { return open(Json::object()); }
    // A key given twice keeps its last value, as the library's parse does.
    bool key(Json::string_t& name) {
        member_ = &(*open_.back())[name];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

private:
    Json* put(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *member_ = std::move(value);
        return member_;
    }
    bool place(Json&& value) {
        put(std::move(value));
        return true;
    }
    bool open(Json&& container) {
        open_.push_back(put(std::move(container)));
        return true;
    }
    bool close() {
        if (open_.empty()) return false;
        open_.pop_back();
        return true;
    }

    Json& root_;
    // The arrays and objects being filled, innermost last.
    std::vector<Json*> open_;
    // Where the value after the last key goes.
    Json* member_ = nullptr;
};

} // namespace vellquin
