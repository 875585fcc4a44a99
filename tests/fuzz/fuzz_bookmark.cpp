// Bookmark bytes arrive in documents and from assistants: decoding and
// verifying any bytes must neither crash nor accept a forgery.
#include "Library/BookmarkCodec.hpp"

#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Bytes key(BookmarkCodec::keySize, 7);
    Bytes bytes(data, data + size);
    auto record = BookmarkCodec::decode(bytes);
    if (BookmarkCodec::verify(bytes, key) && !record) abort();
    if (record) {
        // A decoded record encodes back to the same bytes but its signature.
        Bytes again = BookmarkCodec::encode(record->path, record->device, record->inode, key);
        if (!std::equal(again.begin(), again.end() - 32, bytes.begin())) abort();
    }
    return 0;
}
