/*
 * Builds the gallery page as one string, front to back, each helper appending to it. RenderGallery
 * writes the head, the samples, the page's own entries and then the titled sections; both groups
 * of entries go through AppendEntry, and pictures through AppendFigure. Text from the page structs
 * is escaped once, at the point where it is appended, so callers hand over plain text. Only the
 * style and the heading element go in raw.
 */
#include "gallery.h"

namespace vok::cli {

namespace {

const char kStyle[] =
    "body{font-family:sans-serif;margin:2em;background:#f4f4f4;color:#222}"
    "h1{margin-bottom:.2em}h2.section{margin-top:2em}"
    ".samples,.entry{display:flex;flex-wrap:wrap;gap:1.5em;align-items:flex-start;"
    "background:#fff;padding:1em;margin:1em 0;border-radius:6px}"
    "figure{margin:0}figcaption{font-size:.85em;color:#555}"
    "img{image-rendering:pixelated;border:1px solid #ccc;background:"
    "repeating-conic-gradient(#ddd 0 25%,#fff 0 50%) 0 0/16px 16px}"
    ".call{flex:1;min-width:20em}"
    "code{display:block;background:#222;color:#eee;padding:.6em;border-radius:4px;white-space:pre-"
    "wrap}"
    ".value{font-family:monospace;font-size:1.1em;white-space:pre-line}"
    ".note{color:#a40}";

void AppendFigure(std::string &html, const GalleryImage &image) {
    html += "<figure><img src=\"" + HtmlEscape(image.file) + "\" alt=\"" +
            HtmlEscape(image.caption) + "\"><figcaption>" + HtmlEscape(image.caption) +
            "</figcaption></figure>\n";
}

// `heading` is the element of the entry's title: h2 on the page, h3 in a section.
void AppendEntry(std::string &html, const GalleryEntry &entry, const std::string &heading) {
    // The inputs, the call and the results are siblings in a flex row, so the order of appending
    // is the order from left to right. Empty texts leave their element out, since an empty code
    // element would still show as a padded dark box.
    html += "<section class=\"entry\">\n";
    for (const GalleryImage &input : entry.inputs) AppendFigure(html, input);
    html +=
        "<div class=\"call\"><" + heading + ">" + HtmlEscape(entry.title) + "</" + heading + ">\n";
    if (!entry.description.empty()) html += "<p>" + HtmlEscape(entry.description) + "</p>\n";
    if (!entry.command.empty()) html += "<code>" + HtmlEscape(entry.command) + "</code>\n";
    if (!entry.resultText.empty())
        html += "<p class=\"value\">" + HtmlEscape(entry.resultText) + "</p>\n";
    if (!entry.note.empty()) html += "<p class=\"note\">" + HtmlEscape(entry.note) + "</p>\n";
    html += "</div>\n";
    for (const GalleryImage &result : entry.results) AppendFigure(html, result);
    html += "</section>\n";
}

}  // namespace

std::string HtmlEscape(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the original characters, so the ampersand of an inserted entity is not escaped
    // again. Both quote characters are covered because captions and file names also stand inside
    // attributes. Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string RenderGallery(const GalleryPage &page) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        HtmlEscape(page.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    html += "<h1>" + HtmlEscape(page.title) + "</h1>\n";
    if (!page.introduction.empty()) html += "<p>" + HtmlEscape(page.introduction) + "</p>\n";
    if (!page.samples.empty()) {
        html += "<section class=\"samples\">\n";
        for (const GalleryImage &sample : page.samples) AppendFigure(html, sample);
        html += "</section>\n";
    }
    for (const GalleryEntry &entry : page.entries) AppendEntry(html, entry, "h2");
    for (const GallerySection &section : page.sections) {
        html += "<h2 class=\"section\">" + HtmlEscape(section.title) + "</h2>\n";
        if (!section.introduction.empty())
            html += "<p>" + HtmlEscape(section.introduction) + "</p>\n";
        for (const GalleryEntry &entry : section.entries) AppendEntry(html, entry, "h3");
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace vok::cli
