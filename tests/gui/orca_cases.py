"""One walk with Debian's own screen reader, Orca, through a Settings page,
a document's alert and a proposal's review, its log read for the words it
would speak. Skipped
where Orca is not installed."""

import atspi as A
import screen_reader
import steps
from harness import run
from screen_reader_cases import BAD_HEADING, PROPOSAL_TITLE, hand_a_bad_document, hand_a_proposal, the_alert
from session import wait_until


def a_settings_page_an_alert_and_a_review_are_heard_by_orca(context):
    if not screen_reader.installed():
        print("   skipped: Orca is not installed")
        return
    reader = screen_reader.ScreenReader(context.session)
    context.cleanups.append(reader.close)
    app = context.app(settings=steps.ASSISTANTS_ON, files=steps.one_bar())
    root, manager = steps.open_manager(app)
    steps.open_page(manager, "Settings")
    reader.heard_since_now()
    steps.tab_to(manager, "check box", "Launch at login")
    reader.wait_to_hear("Launch at login")

    reader.heard_since_now()
    hand_a_bad_document(app)
    _, showing = the_alert(root)
    reader.wait_to_hear(BAD_HEADING, "OK")
    A.keys("Return")
    wait_until(lambda: not showing(), "the alert to close")

    # The review opens on its first line, which says the page's heading and
    # summary.
    reader.heard_since_now()
    hand_a_proposal(app)
    review = A.window(root, "Review")
    A.find(review, "button", "Add 2")
    A.activate_window(A.x_window_for(review))
    reader.wait_to_hear(PROPOSAL_TITLE, "From a colleague", "2 to add.")


if __name__ == "__main__":
    run([a_settings_page_an_alert_and_a_review_are_heard_by_orca])
