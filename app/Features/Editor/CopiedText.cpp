/*
 * Lets at most one clipboard read count at a time: read() cancels the one before it, and an answer
 * that was not cancelled goes to store(), which emits changed() only when the kept text really
 * differs.
 */
#include "Features/Editor/CopiedText.hpp"

#include "Features/Editor/ShortcutEditorRows.hpp"
#include "Support/Unicode.hpp"

namespace vellquin {

CopiedText::CopiedText(Glib::RefPtr<Gdk::Clipboard> clipboard) : clipboard_(std::move(clipboard)) {
    // Without a clipboard nothing is watched and text() stays empty.
    if (!clipboard_) return;
    watch_ = clipboard_->signal_changed().connect(sigc::mem_fun(*this, &CopiedText::read));
    read();
}

CopiedText::~CopiedText() {
    watch_.disconnect();
    if (reading_) reading_->cancel();
}

void CopiedText::read() {
    if (reading_) reading_->cancel();
    auto cancellable = Gio::Cancellable::create();
    reading_ = cancellable;
    // The answer can come after this is gone: it looks at its cancellable
    // before it touches anything.
    clipboard_->read_text_async(
        [this, cancellable](Glib::RefPtr<Gio::AsyncResult>& result) {
            if (cancellable->is_cancelled()) return;
            std::optional<std::string> text;
            try {
                std::string read = Unicode::trimWhitespaceAndNewlines(clipboard_->read_text_finish(result).raw());
                // Text over the limit leaves `text` empty, so the older text is replaced by
                // nothing, just as after a failed read.
                if (Unicode::characterCount(read) <= ShortcutEditorRows::clipboardLimit) text = std::move(read);
            } catch (const Glib::Error&) {
                // No text on the clipboard.
            }
            store(std::move(text));
        },
        cancellable);
}

void CopiedText::store(std::optional<std::string> text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed_.emit();
}

} // namespace vellquin
