// The demo's index.html: each entry shows its inputs, the call as a vok
// command line, and its result side by side.
#pragma once

#include <string>
#include <vector>

namespace vok::cli {

struct GalleryImage {
    std::string file;  // relative to the page
    std::string caption;
};

struct GalleryEntry {
    std::string title;        // the method
    std::string description;  // what the arguments do
    std::string command;      // the call as a command line; empty when nothing ran
    std::vector<GalleryImage> inputs;
    std::vector<GalleryImage> results;  // a picture result; empty otherwise
    std::string resultText;  // printed values or events (one per line), or what went wrong
    std::string note;        // why the entry was skipped, or what the audit found
};

// A titled group of entries after the page's own ones.
struct GallerySection {
    std::string title;
    std::string introduction;
    std::vector<GalleryEntry> entries;
};

struct GalleryPage {
    std::string title;
    std::string introduction;
    std::vector<GalleryImage> samples;  // the built-in inputs
    std::vector<GalleryEntry> entries;
    std::vector<GallerySection> sections;
};

// Text made safe for HTML element content and attribute values.
std::string HtmlEscape(const std::string &text);

// A self-contained HTML page (inline style, no scripts).
std::string RenderGallery(const GalleryPage &page);

}  // namespace vok::cli
