"""An assistant's proposal, sent through vellquin-mcp as an assistant sends
it, reviewed on the review screen and decided with its own buttons."""

import atspi as A
import mcp
import steps
from harness import run
from session import wait_until

def link(name):
    return {"name": name, "target": {"kind": "url", "url": "https://%s.example/" % name.lower()}}


def review_screen(root, title):
    """The Manager, raised with the proposal's review on it."""
    window = A.window(root, None)
    A.find(window, "label", title)
    return window


def only_the_checked_changes_land(context):
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar())
    root = A.app_root(app.process.pid)
    assistant = mcp.Assistant(context.mcp, app.env)
    try:
        # Three links proposed; the person unchecks Wiki and applies.
        call = assistant.call_tool("add_shortcuts", {"shortcuts": [link("Docs"), link("Wiki"), link("Blog")]})
        review = review_screen(root, "Add 3 shortcuts")
        A.activate_window(A.x_window_for(review))
        wiki = A.find(review, "check box", "Wiki")
        assert A.is_checked(wiki)
        A.click(wiki)
        wait_until(lambda: not A.is_checked(A.find(review, "check box", "Wiki")), "Wiki unchecked", 5)
        A.click(A.find(review, "button", "Add 2"))
        answer = assistant.answer(call)
        assert '"status" : "applied"' in answer["content"][0]["text"], answer
        assert '"Wiki"' in answer["content"][0]["text"].split('"leftOut"')[1].split("]")[0], answer

        def landed(document):
            return sorted(s["name"] for s in document.get("shortcuts", [])) == ["Blog", "Docs"]
        app.wait_for_file(app.support + "/library.json", landed, "Docs and Blog, not Wiki")

        # A renaming declined with Cancel changes nothing.
        call = assistant.call_tool("rename_bar", {"bar": "Work", "name": "Office"})
        review = review_screen(root, "Rename the bar “Work” to “Office”")
        A.click(A.find(review, "button", "Cancel"))
        answer = assistant.answer(call)
        assert '"status" : "declined"' in answer["content"][0]["text"], answer
        assert [bar["name"] for bar in app.read_json(app.library_path())["bars"]] == ["Work"]

        # With the keyboard alone: Tab to a change, Space unchecks it, Tab
        # to the button that applies the rest and Return.
        call = assistant.call_tool("add_shortcuts", {"shortcuts": [link("News"), link("Mail")]})
        review = review_screen(root, "Add 2 shortcuts")
        A.activate_window(A.x_window_for(review))
        mail = steps.tab_to(review, "check box", "Mail")
        A.keys("space")
        wait_until(lambda: not A.is_checked(mail), "Mail unchecked", 5)
        steps.tab_to(review, "button", "Add 1")
        A.keys("Return")
        answer = assistant.answer(call)
        assert '"status" : "applied"' in answer["content"][0]["text"], answer
        app.wait_for_file(app.support + "/library.json",
                          lambda d: sorted(s["name"] for s in d.get("shortcuts", [])) == ["Blog", "Docs", "News"],
                          "News, not Mail")
    finally:
        assistant.close()


if __name__ == "__main__":
    run([only_the_checked_changes_land])
