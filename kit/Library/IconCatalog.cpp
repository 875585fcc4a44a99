/*
 * Supplies the symbol names and emoji an icon can be picked from, and filters and orders such
 * lists. Two fixed tables, built on first use, feed the rest: names() and allNames() read the
 * symbol table, emoji() the emoji table. Flat lists go through eachOnce, which drops repeats
 * across groups. matching() and bySubject() work on lists the caller passes in, so they can follow
 * any of the other calls.
 */
#include "Library/IconCatalog.hpp"

#include "Support/Unicode.hpp"

#include <unordered_set>

namespace vellquin {

namespace {

// Flattens groups in table order, keeping the first place of a repeated name. "🛀" stands in both
// "People" and "Objects", so the flat emoji list has it once, among the people. Entries already in
// the names argument stay in front and are not compared with the groups; the callers here pass an
// empty list.
std::vector<std::string> eachOnce(const std::vector<IconCatalog::Group>& groups, std::vector<std::string> names) {
    std::unordered_set<std::string> seen;
    for (const auto& group : groups) {
        for (const auto& name : group.names) {
            // insert reports through second whether the name was new, so one lookup both tests and
            // records it. Names are compared byte for byte: an emoji with a variation selector and
            // the same one without it count as two entries.
            if (seen.insert(name).second) names.push_back(name);
        }
    }
    return names;
}

} // namespace

// Each entry gives the group's name, then a symbol name, then its list of names. The strings are
// matched to the fields by position, so their order matters. The group name is also the key that
// names() compares with, so renaming a group changes which category text finds it.
const std::vector<IconCatalog::Group>& IconCatalog::fallbackGroups() {
    // Built once, on the first call, and never changed afterwards. Callers get a reference to this
    // one table, which stays valid while the program runs.
    static const std::vector<Group> groups{
        {"Web", "globe",
         {"globe", "network", "link", "safari", "bookmark", "bookmark.fill", "magnifyingglass", "arrow.up.forward.app",
          "rectangle.on.rectangle", "menubar.rectangle", "macwindow", "text.alignleft", "newspaper", "quote.bubble",
          "chart.line.uptrend.xyaxis"}},
        {"People", "bubble.left",
         {"message", "message.fill", "bubble.left", "bubble.left.and.bubble.right", "envelope", "envelope.fill",
          "paperplane", "paperplane.fill", "phone", "video", "person", "person.fill", "person.2", "person.crop.circle",
          "at", "megaphone", "bell", "bell.fill"}},
        {"Work", "briefcase",
         {"briefcase", "briefcase.fill", "calendar", "checklist", "list.bullet", "list.number", "chart.bar",
          "chart.pie", "clipboard", "doc.on.clipboard", "tray", "tray.full", "shippingbox", "creditcard", "banknote",
          "signature", "person.badge.clock"}},
        {"Files", "folder",
         {"folder", "folder.fill", "folder.badge.gearshape", "doc", "doc.text", "doc.richtext", "doc.zipper", "photo",
          "photo.on.rectangle", "film", "music.note", "waveform", "arrow.down.circle", "externaldrive",
          "internaldrive", "archivebox", "trash"}},
        {"Code", "chevron.left.forwardslash.chevron.right",
         {"chevron.left.forwardslash.chevron.right", "terminal", "terminal.fill", "curlybraces", "hammer",
          "wrench.and.screwdriver", "ant", "ladybug", "cpu", "memorychip", "server.rack",
          "point.3.connected.trianglepath.dotted", "square.stack.3d.up", "gearshape", "gearshape.2"}},
        {"Design", "paintbrush",
         {"paintbrush", "paintpalette", "pencil", "pencil.tip", "ruler", "square.on.circle", "circle.grid.2x2",
          "rectangle.3.group", "wand.and.stars", "camera", "eyedropper", "scissors", "crop", "textformat",
          "character.cursor.ibeam"}},
        {"Home", "house",
         {"house", "house.fill", "bed.double", "lamp.desk", "cup.and.saucer", "fork.knife", "cart", "gift", "heart",
          "heart.fill", "star", "star.fill", "flag", "leaf", "pawprint", "airplane", "car", "bicycle", "figure.walk",
          "sun.max", "moon", "cloud"}},
        {"Signs", "checkmark.circle",
         {"checkmark.circle", "checkmark.seal", "xmark.circle", "exclamationmark.triangle", "questionmark.circle",
          "info.circle", "lock", "lock.open", "shield", "eye", "eye.slash", "bolt", "flame", "sparkles", "circle",
          "square", "triangle", "diamond", "hexagon", "1.circle", "2.circle", "3.circle", "a.circle", "b.circle"}},
    };
    return groups;
}

// Eight groups, 1,234 entries: one emoji each, no skin tones, no flags. The
// people doing sports stand in "People" and "Activity", the bath and the bed
// in "People" and "Objects".
const std::vector<IconCatalog::Group>& IconCatalog::emojiGroups() {
    // The second string of each group is a symbol name, as in the symbol table, not an emoji. Some
    // emoji stand in more than one group on purpose of lookup by category: each group's list is
    // complete in itself, and repeats go away only when the groups are flattened.
    static const std::vector<Group> groups{
        {"Smileys", "face.smiling",
         {"😀", "😃", "😄", "😁", "😆", "😅", "😂", "🤣", "☺️", "😊", "😇", "🙂", "🙃", "😉", "😌", "😍", "🥰", "😘", "😗", "😙",
          "😚", "😋", "😛", "😝", "😜", "🤪", "🤨", "🧐", "🤓", "😎", "🤩", "🥳", "😏", "😒", "😞", "😔", "😟", "😕", "🙁", "☹️",
          "😣", "😖", "😫", "😩", "🥺", "😢", "😭", "😤", "😠", "😡", "🤯", "😳", "🥵", "🥶", "😱", "😨", "😰", "😥", "😓", "🤗",
          "🤔", "😶", "😐", "😑", "😬", "🙄", "😯", "😦", "😧", "😮", "😲", "😴", "🤤", "😪", "😵", "🤐", "🤢", "🤮", "🤧", "😷",
          "🤒", "🤕", "🤑", "🤠", "😈", "👿", "👹", "👺", "🤡", "💩", "👻", "💀", "☠️", "👽", "👾", "🤖", "🎃", "😺", "😸", "😹",
          "😻", "😼", "😽", "🙀", "😿", "😾"}},
        {"People", "person",
         {"👋", "🤚", "🖐", "✋", "🖖", "👌", "🤏", "✌️", "🤞", "🤟", "🤘", "🤙", "👈", "👉", "👆", "🖕", "👇", "☝️", "👍", "👎",
          "✊", "👊", "🤛", "🤜", "👏", "🙌", "👐", "🤲", "🤝", "🙏", "✍️", "💅", "🤳", "💪", "🦵", "🦶", "👣", "👂", "👃", "🧠",
          "🦷", "🦴", "👀", "👁", "👅", "👄", "💋", "👶", "👧", "🧒", "👦", "👩", "🧑", "👨", "👱", "🧔", "👵", "🧓", "👴", "👳",
          "🧕", "👮", "👷", "💂", "🕵️", "👰", "🤵", "👸", "🤴", "🦸", "🦹", "🤶", "🎅", "🧙", "🧝", "🧛", "🧟", "🧞", "🧜", "🧚",
          "👼", "🤰", "🤱", "🙇", "💁", "🙅", "🙆", "🙋", "🤦", "🤷", "🙎", "🙍", "💇", "💆", "🧖", "💃", "🕺", "👯", "🕴", "🚶",
          "🏃", "🧗", "🤺", "🏇", "⛷", "🏂", "🏌", "🏄", "🚣", "🏊", "⛹️", "🏋", "🚴", "🚵", "🤸", "🤼", "🤽", "🤾", "🤹", "🧘",
          "🛀", "🛌", "👭", "👫", "👬", "💏", "💑", "👪", "🗣", "👤", "👥", "🫂"}},
        {"Nature", "leaf",
         {"🐶", "🐱", "🐭", "🐹", "🐰", "🦊", "🐻", "🐼", "🐨", "🐯", "🦁", "🐮", "🐷", "🐸", "🐵", "🙈", "🙉", "🙊", "🐒", "🐔",
          "🐧", "🐦", "🐤", "🐣", "🐥", "🦆", "🦅", "🦉", "🦇", "🐺", "🐗", "🐴", "🦄", "🐝", "🐛", "🦋", "🐌", "🐞", "🐜", "🕷",
          "🕸", "🦂", "🐢", "🐍", "🦎", "🦖", "🦕", "🐙", "🦑", "🦐", "🦞", "🦀", "🐡", "🐠", "🐟", "🐬", "🐳", "🐋", "🦈", "🐊",
          "🐅", "🐆", "🦓", "🦍", "🐘", "🦛", "🦏", "🐪", "🐫", "🦒", "🦘", "🐃", "🐂", "🐄", "🐎", "🐖", "🐏", "🐑", "🐐", "🦌",
          "🐕", "🐈", "🐓", "🦃", "🦚", "🦜", "🦢", "🦩", "🕊", "🐇", "🐁", "🐀", "🐿", "🦔", "🐾", "🐉", "🐲", "🌵", "🎄", "🌲",
          "🌳", "🌴", "🌱", "🌿", "☘️", "🍀", "🎍", "🎋", "🍃", "🍂", "🍁", "🍄", "🐚", "🌾", "💐", "🌷", "🌹", "🥀", "🌺", "🌸",
          "🌼", "🌻", "🌞", "🌝", "🌛", "🌜", "🌚", "🌕", "🌗", "🌑", "🌓", "🌙", "🌎", "🌍", "🌏", "🪐", "💫", "⭐️", "🌟", "✨",
          "⚡️", "☄️", "💥", "🔥", "🌪", "🌈", "☀️", "🌤", "⛅️", "🌥", "☁️", "🌦", "🌧", "⛈", "🌩", "🌨", "❄️", "☃️",
          "⛄️", "🌬", "💨", "💧", "💦", "☔️", "☂️", "🌊", "🌫"}},
        {"Food", "fork.knife",
         {"🍏", "🍎", "🍐", "🍊", "🍋", "🍌", "🍉", "🍇", "🍓", "🫐", "🍈", "🍒", "🍑", "🥭", "🍍", "🥥", "🥝", "🍅", "🍆", "🥑",
          "🥦", "🥬", "🥒", "🌶", "🫑", "🌽", "🥕", "🫒", "🧄", "🧅", "🥔", "🍠", "🥐", "🥯", "🍞", "🥖", "🥨", "🧀", "🥚", "🍳",
          "🧈", "🥞", "🧇", "🥓", "🥩", "🍗", "🍖", "🌭", "🍔", "🍟", "🍕", "🫓", "🥪", "🥙", "🧆", "🌮", "🌯", "🫔", "🥗", "🥘",
          "🫕", "🥫", "🍝", "🍜", "🍲", "🍛", "🍣", "🍱", "🥟", "🦪", "🍤", "🍙", "🍚", "🍘", "🍥", "🥠", "🥮", "🍢", "🍡", "🍧",
          "🍨", "🍦", "🥧", "🧁", "🍰", "🎂", "🍮", "🍭", "🍬", "🍫", "🍿", "🍩", "🍪", "🌰", "🥜", "🍯", "🥛", "🍼", "🫖", "☕️",
          "🍵", "🧃", "🥤", "🧋", "🍶", "🍺", "🍻", "🥂", "🍷", "🥃", "🍸", "🍹", "🧉", "🍾", "🧊", "🥄", "🍴", "🍽", "🥣", "🥡",
          "🥢", "🧂"}},
        {"Activity", "sportscourt",
         {"⚽️", "🏀", "🏈", "⚾️", "🥎", "🎾", "🏐", "🏉", "🥏", "🎱", "🪀", "🏓", "🏸", "🏒", "🏑", "🥍", "🏏", "🪃", "🥅",
          "⛳️", "🪁", "🪂", "🏹", "🎣", "🤿", "🥊", "🥋", "🎽", "🛹", "🛼", "🛷", "⛸", "🥌", "🎿", "⛷", "🏂", "🏋", "🤼", "🤸",
          "⛹️", "🤺", "🤾", "🏌", "🏇", "🧘", "🏄", "🏊", "🤽", "🚣", "🧗", "🚵", "🚴", "🏆", "🥇", "🥈", "🥉", "🏅", "🎖", "🏵",
          "🎗", "🎫", "🎟", "🎪", "🤹", "🎭", "🩰", "🎨", "🎬", "🎤", "🎧", "🎼", "🎹", "🥁", "🪘", "🎷", "🎺", "🪗", "🎸", "🪕",
          "🎻", "🎲", "♟", "🎯", "🎳", "🎮", "🎰", "🧩"}},
        {"Travel", "airplane",
         {"🚗", "🚕", "🚙", "🚌", "🚎", "🏎", "🚓", "🚑", "🚒", "🚐", "🛻", "🚚", "🚛", "🚜", "🦯", "🦽", "🦼", "🛴", "🚲", "🛵",
          "🏍", "🛺", "🚨", "🚔", "🚍", "🚘", "🚖", "🚡", "🚠", "🚟", "🚃", "🚋", "🚞", "🚝", "🚄", "🚅", "🚈", "🚂", "🚆", "🚇",
          "🚊", "🚉", "✈️", "🛫", "🛬", "🛩", "💺", "🛰", "🚀", "🛸", "🚁", "🛶", "⛵️", "🚤", "🛥", "🛳", "⛴", "🚢", "⚓️",
          "🪝", "⛽️", "🚧", "🚦", "🚥", "🚏", "🗺", "🗿", "🗽", "🗼", "🏰", "🏯", "🏟", "🎡", "🎢", "🎠", "⛲️", "⛱", "🏖", "🏝",
          "🏜", "🌋", "⛰", "🏔", "🗻", "🏕", "⛺️", "🛖", "🏠", "🏡", "🏘", "🏚", "🏗", "🏭", "🏢", "🏬", "🏣", "🏤", "🏥", "🏦",
          "🏨", "🏪", "🏫", "🏩", "💒", "🏛", "⛪️", "🕌", "🕍", "🛕", "🕋", "⛩", "🛤", "🛣", "🗾", "🎑", "🏞", "🌅", "🌄", "🌠",
          "🎇", "🎆", "🌇", "🌆", "🏙", "🌃", "🌌", "🌉", "🌁"}},
        {"Objects", "lightbulb",
         {"⌚️", "📱", "📲", "💻", "⌨️", "🖥", "🖨", "🖱", "🖲", "🕹", "🗜", "💽", "💾", "💿", "📀", "📼", "📷", "📸", "📹", "🎥",
          "📽", "🎞", "📞", "☎️", "📟", "📠", "📺", "📻", "🎙", "🎚", "🎛", "🧭", "⏱", "⏲", "⏰", "🕰", "⌛️", "⏳", "📡", "🔋",
          "🔌", "💡", "🔦", "🕯", "🪔", "🧯", "🛢", "💸", "💵", "💴", "💶", "💷", "🪙", "💰", "💳", "💎", "⚖️", "🪜", "🧰", "🪛",
          "🔧", "🔨", "⚒", "🛠", "⛏", "🪚", "🔩", "⚙️", "🪤", "🧱", "⛓", "🧲", "🔫", "💣", "🧨", "🪓", "🔪", "🗡", "⚔️", "🛡",
          "🚬", "⚰️", "🪦", "⚱️", "🏺", "🔮", "📿", "🧿", "💈", "⚗️", "🔭", "🔬", "🕳", "🩹", "🩺", "💊", "💉", "🧬", "🦠",
          "🧫", "🧪", "🌡", "🧹", "🪠", "🧺", "🧻", "🚽", "🚰", "🚿", "🛁", "🛀", "🧼", "🪥", "🪒", "🧽", "🪣", "🧴", "🛎", "🔑",
          "🗝", "🚪", "🪑", "🛋", "🛏", "🛌", "🧸", "🪆", "🖼", "🪞", "🪟", "🛍", "🛒", "🎁", "🎈", "🎏", "🎀", "🪄", "🪅", "🎊",
          "🎉", "🎎", "🏮", "🎐", "🧧", "✉️", "📩", "📨", "📧", "💌", "📥", "📤", "📦", "🏷", "🪧", "📪", "📫", "📬", "📭", "📮",
          "📯", "📜", "📃", "📄", "📑", "🧾", "📊", "📈", "📉", "🗒", "🗓", "📆", "📅", "🗑", "📇", "🗃", "🗳", "🗄", "📋", "📁",
          "📂", "🗂", "🗞", "📰", "📓", "📔", "📒", "📕", "📗", "📘", "📙", "📚", "📖", "🔖", "🧷", "🔗", "📎", "🖇", "📐", "📏",
          "🧮", "📌", "📍", "✂️", "🖊", "🖋", "✒️", "🖌", "🖍", "📝", "✏️", "🔍", "🔎", "🔏", "🔐", "🔒", "🔓"}},
        {"Symbols", "checkmark.circle",
         {"❤️", "🧡", "💛", "💚", "💙", "💜", "🖤", "🤍", "🤎", "💔", "❣️", "💕", "💞", "💓", "💗", "💖", "💘", "💝", "💟",
          "☮️", "✝️", "☪️", "🕉", "☸️", "✡️", "🔯", "🕎", "☯️", "☦️", "🛐", "⛎", "♈️", "♉️", "♊️", "♋️", "♌️",
          "♍️", "♎️", "♏️", "♐️", "♑️", "♒️", "♓️", "🆔", "⚛️", "🉑", "☢️", "☣️", "📴", "📳", "🈶", "🈚️", "🈸", "🈺",
          "🈷️", "✴️", "🆚", "💮", "🉐", "㊙️", "㊗️", "🈴", "🈵", "🈹", "🈲", "🅰️", "🅱️", "🆎", "🆑", "🅾️", "🆘", "❌",
          "⭕️", "🛑", "⛔️", "📛", "🚫", "💯", "💢", "♨️", "🚷", "🚯", "🚳", "🚱", "🔞", "📵", "🚭", "❗️", "❕", "❓", "❔",
          "‼️", "⁉️", "🔅", "🔆", "〽️", "⚠️", "🚸", "🔱", "⚜️", "🔰", "♻️", "✅", "🈯️", "💹", "❇️", "✳️", "❎", "🌐",
          "💠", "Ⓜ️", "🌀", "💤", "🏧", "🚾", "♿️", "🅿️", "🈳", "🈂️", "🛂", "🛃", "🛄", "🛅", "🚹", "🚺", "🚼", "🚻", "🚮",
          "🎦", "📶", "🈁", "🔣", "ℹ️", "🔤", "🔡", "🔠", "🆖", "🆗", "🆙", "🆒", "🆕", "🆓", "0️⃣", "1️⃣", "2️⃣", "3️⃣",
          "4️⃣", "5️⃣", "6️⃣", "7️⃣", "8️⃣", "9️⃣", "🔟", "🔢", "#️⃣", "*️⃣", "⏏️", "▶️", "⏸", "⏯", "⏹", "⏺",
          "⏭", "⏮", "⏩", "⏪", "⏫", "⏬", "◀️", "🔼", "🔽", "➡️", "⬅️", "⬆️", "⬇️", "↗️", "↘️", "↙️", "↖️", "↕️",
          "↔️", "↪️", "↩️", "⤴️", "⤵️", "🔀", "🔁", "🔂", "🔄", "🔃", "🎵", "🎶", "➕", "➖", "➗", "✖️", "♾", "💲", "💱",
          "™️", "©️", "®️", "〰️", "➰", "➿", "🔚", "🔙", "🔛", "🔝", "🔜", "✔️", "☑️", "🔘", "🔴", "🟠", "🟡", "🟢", "🔵",
          "🟣", "⚫️", "⚪️", "🟤", "🔺", "🔻", "🔸", "🔹", "🔶", "🔷", "🔳", "🔲", "▪️", "▫️", "◾️", "◽️", "◼️", "◻️",
          "🟥", "🟧", "🟨", "🟩", "🟦", "🟪", "⬛️", "⬜️", "🟫", "🔈", "🔇", "🔉", "🔊", "🔔", "🔕", "📣", "📢", "👁‍🗨", "💬",
          "💭", "🗯", "♠️", "♣️", "♥️", "♦️", "🃏", "🎴", "🀄️", "🕐", "🕑", "🕒", "🕓", "🕔", "🕕", "🕖", "🕗", "🕘", "🕙",
          "🕚", "🕛"}},
    };
    return groups;
}

// names() looks up categories through here, while allNames() reads fallbackGroups() directly. Both
// reach the same table, and a change of the source in one place has to be made in the other too,
// or the category lists and the full list drift apart.
const std::vector<IconCatalog::Group>& IconCatalog::groups() { return fallbackGroups(); }

const std::vector<std::string>& IconCatalog::allNames() {
    // Flattened once and kept, so repeated calls cost nothing more. The list is taken from the
    // table at the first call and would not follow a table that changed later.
    static const std::vector<std::string> names = deduplicated(fallbackGroups());
    return names;
}

// Gives one group's names, or the full list when no category is given. A category that no group
// bears also ends in the full list: "Food" is a group of emoji only, so asking for it here returns
// every symbol name.
std::vector<std::string> IconCatalog::names(const std::optional<std::string>& inCategory) {
    if (inCategory) {
        for (const auto& group : groups()) {
            // The comparison is exact, so "web" does not find "Web". The list is copied out, and
            // the caller may change it without touching the table.
            if (group.name == *inCategory) return group.names;
        }
    }
    return allNames();
}

// Differs from names() for an unknown category: "Web" is no emoji group, so the result is empty
// and not the full list.
std::vector<std::string> IconCatalog::emoji(const std::optional<std::string>& inCategory) {
    // Flattened anew on each call, unlike allNames(), which keeps its list. A caller that needs
    // the full emoji list often does better to hold on to it.
    if (!inCategory) return deduplicated(emojiGroups());
    for (const auto& group : emojiGroups()) {
        if (group.name == *inCategory) return group.names;
    }
    return {};
}

// Keeps the names that contain the query anywhere, in the order they came in; there is no ranking.
// " Bubble " is trimmed and lowercased to "bubble" and finds "quote.bubble" as well as
// "bubble.left".
std::vector<std::string> IconCatalog::matching(std::string_view query, const std::vector<std::string>& names) {
    // Only the query is lowercased. The names are compared as they are, so they have to be
    // lowercase themselves, as the built-in symbol names are.
    const std::string needle = Unicode::lowercased(Unicode::trimWhitespace(query));
    // Must come after trimming: a query of blanks alone counts as no query and leaves the list
    // whole.
    if (needle.empty()) return names;
    std::vector<std::string> found;
    for (const auto& name : names) {
        // The query is one piece of text, not a set of words. "bubble left" does not find
        // "bubble.left", because the blank inside it is kept and has to match too.
        if (name.find(needle) != std::string::npos) found.push_back(name);
    }
    return found;
}

// Rearranges a merely alphabetical list by subject: the groups' names first, in table order, then
// the names no group has. With "ant", "globe", "zebra" as order and one group of "globe", "ant",
// the result is "globe", "ant", "zebra". A list in any other order is taken to have a meaningful
// order already and comes back as it is.
std::vector<std::string> IconCatalog::bySubject(const std::vector<std::string>& order,
                                                const std::vector<Group>& groups) {
    // UTF-8 bytes sort as their scalar values do.
    for (std::size_t i = 1; i < order.size(); ++i) {
        // One descending pair is enough to stop: in "a", "c", "b" the last name sorts before its
        // neighbour, so the list is returned unchanged. Equal neighbours do not count as
        // descending, and a list of one name or none passes as sorted.
        if (order[i] < order[i - 1]) return order;
    }
    std::vector<std::string> all = eachOnce(groups, {});
    // Holds its own copies of the names, so it stays usable while the loop below makes all grow.
    std::unordered_set<std::string> grouped(all.begin(), all.end());
    for (const auto& name : order) {
        // The names left over are added in the order they had, so this tail stays alphabetical.
        if (!grouped.count(name)) all.push_back(name);
    }
    return all;
}

// Gives access to eachOnce, which is local to this source file, with nothing placed in front.
// Groups that are empty add nothing, and no groups at all give an empty list.
std::vector<std::string> IconCatalog::deduplicated(const std::vector<Group>& groups) { return eachOnce(groups, {}); }

} // namespace vellquin
