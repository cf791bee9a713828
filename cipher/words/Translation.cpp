#include "words/Translation.h"

#include <filesystem>
#include <system_error>
#ifndef _WIN32
#include <libintl.h>
#endif

namespace tessel {

namespace {

#ifdef _WIN32
// No gettext is built for Windows yet: the words are English there, as without a catalog.
void ensureBound() {}
const char* dgettext(const char*, const char* english) {
    return english;
}
const char* dngettext(const char*, const char* singular, const char* plural, unsigned long count) {
    return count == 1 ? singular : plural;
}
#else

// An installed program finds its catalogs at the same place relative to itself as they were
// installed (TESSEL_LOCALE_FROM_PROGRAM, e.g. "../share/locale"), wherever the tree was put; the
// build lays its catalogs out the same way beside the programs it builds. A program not found
// there (or whose own path can't be read) looks where the tree was meant to be installed.
std::string catalogFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path() / TESSEL_LOCALE_FROM_PROGRAM;
        if (std::filesystem::is_directory(beside, error)) {
            return beside.lexically_normal().string();
        }
    }
    return TESSEL_INSTALLED_LOCALE_DIR;
}

// Once, before the first lookup. The words are UTF-8 like every other text Tessel writes,
// whatever code set the locale has.
bool bindDomain() {
    bindtextdomain(kTextDomain, catalogFolder().c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    return true;
}

void ensureBound() {
    [[maybe_unused]] static const bool bound = bindDomain();
}
#endif

} // namespace

const char* _(const char* english) {
    // gettext's answer to the empty text is the catalog's header.
    if (english == nullptr || *english == '\0') {
        return english;
    }
    ensureBound();
    return dgettext(kTextDomain, english);
}

std::string _(const std::string& english) {
    return _(english.c_str());
}

const char* n_(const char* singular, const char* plural, unsigned long count) {
    ensureBound();
    return dngettext(kTextDomain, singular, plural, count);
}

std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const auto number = static_cast<std::size_t>(next - '0');
        if (text[i] == '%' && next >= '1' && next <= '9' && number <= values.size()) {
            filled += *(values.begin() + (number - 1));
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

} // namespace tessel
