#include "Tools/Common/ToolArguments.hpp"

namespace vellquin::ToolArguments {

std::string describe(const std::exception& error) {
    const auto* decoding = dynamic_cast<const DecodingError*>(&error);
    if (!decoding) return error.what();
    switch (decoding->kind()) {
    case DecodingError::Kind::keyNotFound: return "\u201C" + decoding->key() + "\u201D is missing.";
    case DecodingError::Kind::valueNotFound:
    case DecodingError::Kind::typeMismatch: return codingPathText(decoding->codingPath()) + ": " + decoding->detail();
    case DecodingError::Kind::dataCorrupted: return decoding->detail();
    }
    return error.what();
}

Json document(const ToolProtocol::Arguments& arguments) {
    if (!arguments || arguments->empty()) return Json::object();
    try {
        return JSONReader::parse(*arguments);
    } catch (const DecodingError& error) {
        refuse(error);
    }
}

void refuse(const std::exception& error) {
    throw ToolError::badArguments(describe(error));
}

} // namespace vellquin::ToolArguments
