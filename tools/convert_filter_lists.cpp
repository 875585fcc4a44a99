// Converts filter lists into WebKit's content-blocking JSON for the build:
//   convert_filter_lists OUTPUT LIST...
// and prints how many rules it wrote and how many lines it skipped, by reason.

#include "Blocking/FilterListConverter.hpp"
#include "Support/FileContents.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: convert_filter_lists OUTPUT LIST...\n";
        return 2;
    }
    vellquin::FilterListConverter converter;
    for (int i = 2; i < argc; ++i) {
        vellquin::FileContents::Result list = vellquin::FileContents::read(argv[i]);
        if (!list.hasBytes()) {
            std::cerr << "convert_filter_lists: cannot read " << argv[i]
                      << (list.error ? ": " + list.error.message() : std::string()) << "\n";
            return 1;
        }
        converter.add(list.bytes);
    }
    const auto rules = converter.rules();

    const std::string output = argv[1];
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // One rule a line: small diffs between builds, still one JSON array.
        out << "[\n";
        for (std::size_t i = 0; i < rules.size(); ++i) {
            out << rules[i].dump() << (i + 1 < rules.size() ? ",\n" : "\n");
        }
        out << "]\n";
        if (!out.flush()) {
            std::cerr << "convert_filter_lists: cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << "convert_filter_lists: cannot write " << output << "\n";
        return 1;
    }

    std::cout << "blocking rules: " << rules.size() << " written (at most "
              << vellquin::FilterListConverter::webKitMaxRules << ")\n";
    for (const auto& [reason, count] : converter.skipped()) {
        std::cout << "  skipped " << count << ": " << vellquin::FilterListConverter::text(reason) << "\n";
    }
    return 0;
}
