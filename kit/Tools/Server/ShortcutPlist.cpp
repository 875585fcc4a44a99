/*
 * Checks and writes Shortcut property lists through libplist, which is opened at run time. Both
 * public functions first call library(), which loads the function table once and throws
 * std::runtime_error when the library or one of its functions is missing. isShortcut then refuses
 * text by size, form and nesting before it lets libplist parse it. shellShortcut builds a tree of
 * nodes under one root and prints it as XML. In both, a Node owns the root and frees the whole
 * tree on every way out, exceptions included.
 */
#include "Tools/Server/ShortcutPlist.hpp"

#include <dlfcn.h>
#include <plist/plist.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace vellquin::ShortcutPlist {

namespace {

// libplist's functions, looked up once in the library Debian's libplist3
// installs. Its soname names the ABI these declarations come from.
struct Library {
    // Each pointer takes its type from the declaration in plist.h, so calls through the table are
    // type-checked like direct ones. A new function needs both a field here and a resolve() line
    // in library().
    decltype(&plist_is_binary) is_binary = nullptr;
    decltype(&plist_from_xml) from_xml = nullptr;
    decltype(&plist_free) free = nullptr;
    decltype(&plist_get_node_type) get_node_type = nullptr;
    decltype(&plist_dict_get_item) dict_get_item = nullptr;
    decltype(&plist_array_get_size) array_get_size = nullptr;
    decltype(&plist_new_dict) new_dict = nullptr;
    decltype(&plist_dict_set_item) dict_set_item = nullptr;
    decltype(&plist_new_string) new_string = nullptr;
    decltype(&plist_new_uint) new_uint = nullptr;
    decltype(&plist_new_bool) new_bool = nullptr;
    decltype(&plist_new_array) new_array = nullptr;
    decltype(&plist_array_append_item) array_append_item = nullptr;
    decltype(&plist_to_xml_free) to_xml_free = nullptr;
    decltype(&plist_to_xml) to_xml = nullptr;
};

// Function is deduced from the field passed in, so the cast matches that field's type. A missing
// name throws at once, so a Library that library() hands out has no null pointers.
template <class Function>
void resolve(void* handle, const char* name, Function& into) {
    into = reinterpret_cast<Function>(dlsym(handle, name));
    if (into == nullptr) throw std::runtime_error(std::string("libplist has no ") + name + ".");
}

const Library& library() {
    // If the lambda throws, the static stays uninitialised and the next call tries again, so a
    // failed load is not remembered.
    static const Library loaded = [] {
        // RTLD_NOW binds the library's own undefined symbols here, so a failure shows as a null
        // handle rather than in a later call. RTLD_LOCAL keeps its symbols from being used to
        // resolve those of libraries loaded later. The handle is not closed after a successful
        // load, because the stored pointers lead into the library.
        void* handle = dlopen("libplist-2.0.so.3", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            throw std::runtime_error("Property lists cannot be read here: libplist-2.0.so.3 could not be opened.");
        }
        Library value;
        resolve(handle, "plist_is_binary", value.is_binary);
        resolve(handle, "plist_from_xml", value.from_xml);
        resolve(handle, "plist_free", value.free);
        resolve(handle, "plist_get_node_type", value.get_node_type);
        resolve(handle, "plist_dict_get_item", value.dict_get_item);
        resolve(handle, "plist_array_get_size", value.array_get_size);
        resolve(handle, "plist_new_dict", value.new_dict);
        resolve(handle, "plist_dict_set_item", value.dict_set_item);
        resolve(handle, "plist_new_string", value.new_string);
        resolve(handle, "plist_new_uint", value.new_uint);
        resolve(handle, "plist_new_bool", value.new_bool);
        resolve(handle, "plist_new_array", value.new_array);
        resolve(handle, "plist_array_append_item", value.array_append_item);
        resolve(handle, "plist_to_xml_free", value.to_xml_free);
        resolve(handle, "plist_to_xml", value.to_xml);
        return value;
    }();
    return loaded;
}

// The deleter carries the function as a pointer, since plist_free is known only once the library
// has been loaded.
struct NodeFree {
    void (*free)(plist_t);
    void operator()(plist_t node) const { free(node); }
};

// Owns a whole tree through its root, since plist_free frees the children too. Only a root belongs
// in a Node: wrapping a node that already has a parent would free it twice. A null node is allowed
// and is never passed to free.
class Node : public std::unique_ptr<std::remove_pointer_t<plist_t>, NodeFree> {
public:
    Node(plist_t node, void (*free)(plist_t)) : unique_ptr(node, NodeFree{free}) {}
};

// libplist's readers recurse once per level of nesting; a text nested
// deeper than this is not a Shortcut anyone wrote by hand.
constexpr int maxPlistDepth = 512;

// Follows the depth by scanning for array and dict tags without parsing the XML. In
// <dict><array><dict/></array></dict> the depth goes 1, 2, stays 2 at the self-closing tag, then
// falls to 1 and 0. A depth of 512 passes; the 513th open container returns true without reading
// on.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::string_view rest = text.substr(at + 1);
        const bool closing = !rest.empty() && rest.front() == '/';
        if (closing) rest.remove_prefix(1);
        const bool container = rest.starts_with("array") || rest.starts_with("dict");
        if (!container) continue;
        const std::size_t end = rest.find('>');
        // A self-closing tag has no closing partner, so counting it would leave the depth one too
        // high for the rest of the text.
        const bool selfClosing = end != std::string_view::npos && end > 0 && rest[end - 1] == '/';
        if (closing) {
            --depth;
        } else if (!selfClosing && ++depth > maxPlistDepth) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isShortcut(const std::string& text) {
    const Library& lib = library();
    // libplist takes the length as 32 bits; a longer text would be cut to a wrong length by the
    // casts below.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    // Only the XML form: a binary property list cannot be checked for depth
    // before libplist recurses through it.
    if (lib.is_binary(text.data(), static_cast<std::uint32_t>(text.size())) != 0) return false;
    if (nestsTooDeep(text)) return false;
    // The result code is not looked at: raw stays null when nothing could be parsed, and the test
    // of root below covers that.
    plist_t raw = nullptr;
    lib.from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &raw);
    Node root(raw, lib.free);
    if (!root || lib.get_node_type(root.get()) != PLIST_DICT) return false;
    // Borrowed from root and freed with it, so it must not get a Node of its own.
    plist_t actions = lib.dict_get_item(root.get(), "WFWorkflowActions");
    return actions != nullptr && lib.get_node_type(actions) == PLIST_ARRAY && lib.array_get_size(actions) > 0;
}

std::string shellShortcut(const std::string& script) {
    const Library& lib = library();
    // A child passed to dict_set_item or array_append_item belongs to its parent from then on, so
    // only the root needs an owner.
    Node root(lib.new_dict(), lib.free);
    plist_t dict = root.get();
    lib.dict_set_item(dict, "WFWorkflowClientVersion", lib.new_string("2605.0.6"));
    lib.dict_set_item(dict, "WFWorkflowMinimumClientVersion", lib.new_uint(900));
    lib.dict_set_item(dict, "WFWorkflowMinimumClientVersionString", lib.new_string("900"));
    lib.dict_set_item(dict, "WFWorkflowHasOutputFallback", lib.new_bool(0));
    lib.dict_set_item(dict, "WFWorkflowHasShortcutInputVariables", lib.new_bool(0));
    plist_t icon = lib.new_dict();
    lib.dict_set_item(icon, "WFWorkflowIconGlyphNumber", lib.new_uint(61440));
    lib.dict_set_item(icon, "WFWorkflowIconStartColor", lib.new_uint(4274264319u));
    lib.dict_set_item(dict, "WFWorkflowIcon", icon);
    // Each key gets an array of its own; one array under two keys would be freed twice with the
    // tree.
    for (const char* key : {"WFWorkflowImportQuestions", "WFWorkflowInputContentItemClasses", "WFWorkflowTypes",
                            "WFQuickActionSurfaces"}) {
        lib.dict_set_item(dict, key, lib.new_array());
    }
    plist_t parameters = lib.new_dict();
    lib.dict_set_item(parameters, "Shell", lib.new_string("/bin/zsh"));
    lib.dict_set_item(parameters, "InputMode", lib.new_string("to stdin"));
    lib.dict_set_item(parameters, "Script", lib.new_string(script.c_str()));
    lib.dict_set_item(parameters, "Text", lib.new_string(""));
    // The script sits inside parameters, action and actions in turn, and that array goes under the
    // key isShortcut looks for.
    plist_t action = lib.new_dict();
    lib.dict_set_item(action, "WFWorkflowActionIdentifier", lib.new_string("is.workflow.actions.runshellscript"));
    lib.dict_set_item(action, "WFWorkflowActionParameters", parameters);
    plist_t actions = lib.new_array();
    lib.array_append_item(actions, action);
    lib.dict_set_item(dict, "WFWorkflowActions", actions);

    char* xml = nullptr;
    std::uint32_t length = 0;
    lib.to_xml(dict, &xml, &length);
    if (xml == nullptr) throw std::runtime_error("The Shortcut could not be written as a property list.");
    // Copied by length, then handed back to libplist, which allocated the buffer and has its own
    // function to free it.
    std::string out(xml, length);
    lib.to_xml_free(xml);
    return out;
}

} // namespace vellquin::ShortcutPlist
