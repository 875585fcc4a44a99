/*
 * Fills the named blanks of a link template and reads a filled address back into values. filled()
 * replaces the names that the one-argument blanks() lists; the two-argument blanks() cuts an
 * address at the literal text around each blank. reading() tries that cut on the catalogue's open
 * templates and accepts a result only if filling it in again gives the same address.
 */
#include "Links/DeepLinkTemplate.hpp"

#include "Links/DeepLinkTemplates.hpp"
#include "Support/PercentEncoding.hpp"
#include "Support/ReplacingOccurrences.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>

namespace vellquin {

namespace {} // namespace

std::vector<std::string> DeepLinkTemplate::blanks(std::string_view address) {
    std::vector<std::string> names;
    std::size_t from = 0;
    while (true) {
        std::size_t open = address.find('{', from);
        if (open == std::string_view::npos) break;
        std::size_t close = address.find('}', open);
        if (close == std::string_view::npos) break;
        std::string name(address.substr(open + 1, close - open - 1));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        from = close + 1;
    }
    return names;
}

std::string DeepLinkTemplate::encoded(std::string_view value, std::string_view blankName) {
    if (!blankName.ends_with("number")) return PercentEncoding::encodeLinkValue(value);
    // A digit may carry marks or joiners; the encoding keeps those out of
    // the link as raw text.
    return PercentEncoding::encodeLinkValue(Unicode::numbersOnly(value));
}

std::string DeepLinkTemplate::filled(std::string_view address, const Values& values) {
    std::string out(address);
    for (const std::string& name : blanks(address)) {
        auto it = values.find(name);
        std::string value = it == values.end() ? std::string() : Unicode::trimWhitespaceAndNewlines(it->second);
        std::string encodedValue = encoded(value, name);
        // Braces in a value are percent-encoded by now, so a value such as "{note}" is not taken
        // for a blank in a later round.
        if (!encodedValue.empty()) out = replacingOccurrences(out, "{" + name + "}", encodedValue);
    }
    return out;
}

std::optional<DeepLinkTemplate::Values> DeepLinkTemplate::blanks(std::string_view templateAddress,
                                                                 std::string_view filledAddress) {
    if (!hasBlank(templateAddress)) {
        if (templateAddress == filledAddress) return Values{};
        return std::nullopt;
    }
    std::string_view t = templateAddress;
    std::string_view a = filledAddress;
    Values values;
    while (!t.empty()) {
        std::size_t open = t.find('{');
        if (open == std::string_view::npos) break;
        std::size_t close = t.find('}', open);
        if (close == std::string_view::npos) break;
        std::string_view literal = t.substr(0, open);
        if (!a.starts_with(literal)) return std::nullopt;
        a.remove_prefix(literal.size());
        std::string_view name = t.substr(open + 1, close - open - 1);
        t.remove_prefix(close + 1);
        // The literal after a blank marks where its value ends. For
        // "team={workspace}&id={channel}" and "team=T1&id=C2", "&id=" ends the first value at T1,
        // and the last blank takes the rest, C2.
        std::string_view nextLiteral = t.substr(0, t.find('{'));
        std::string_view value;
        // Also true for two blanks side by side: the first takes everything and the second, left
        // empty, makes the read fail.
        if (nextLiteral.empty()) {
            value = a;
            a = {};
        } else {
            std::size_t at = a.find(nextLiteral);
            if (at == std::string_view::npos) return std::nullopt;
            value = a.substr(0, at);
            // The literal itself stays in place, for the next round or the final comparison to
            // check.
            a.remove_prefix(at);
        }
        if (value.empty()) return std::nullopt;
        std::string decoded = PercentEncoding::decodeOrKeep(value);
        if (decoded.starts_with('{') && decoded.ends_with('}')) continue; // still open
        values[std::string(name)] = std::string(value);
    }
    if (a != t) return std::nullopt;
    return values;
}

std::optional<DeepLinkTemplate> DeepLinkTemplate::matching(std::string_view address) {
    for (const DeepLinkTemplate& t : DeepLinkTemplates::all())
        if (t.address == address) return t;
    return std::nullopt;
}

std::optional<DeepLinkTemplate::Reading> DeepLinkTemplate::reading(std::string_view address) {
    std::vector<const DeepLinkTemplate*> candidates;
    for (const DeepLinkTemplate& t : DeepLinkTemplates::all())
        if (!t.isComplete()) candidates.push_back(&t);
    std::stable_sort(candidates.begin(), candidates.end(), [](const DeepLinkTemplate* x, const DeepLinkTemplate* y) {
        return blanks(x->address).size() > blanks(y->address).size();
    });
    std::optional<std::string> given = PercentEncoding::decode(address);
    for (const DeepLinkTemplate* t : candidates) {
        std::optional<Values> read = blanks(t->address, address);
        if (!read) continue;
        Values decoded;
        for (const auto& [name, value] : *read) decoded[name] = PercentEncoding::decodeOrKeep(value);
        // Both sides are compared decoded, so a different choice of escapes does not matter. A
        // lossy fill does: "phone=12a" refills as "phone=12" and is turned down.
        std::optional<std::string> refilled = PercentEncoding::decode(filled(t->address, decoded));
        if (refilled == given) return Reading{*t, std::move(decoded)};
    }
    return std::nullopt;
}

} // namespace vellquin
