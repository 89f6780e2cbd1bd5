// Turning command-line words into plug-in arguments by their declared type.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image_file.h"
#include "progress_bar.h"
#include "vok/host/host.h"

namespace vok::cli {

// Host objects made for one call. Releases every reference it holds, newest
// first, when destroyed.
class OwnedObjects {
public:
    explicit OwnedObjects(host::Host &host) : host_(host) {}
    ~OwnedObjects() { ReleaseAll(); }
    OwnedObjects(const OwnedObjects &) = delete;
    OwnedObjects &operator=(const OwnedObjects &) = delete;

    // Takes over one reference to `object`; nil is passed through. Returns it.
    VokObject Keep(VokObject object);
    void ReleaseAll();

private:
    host::Host &host_;
    std::vector<VokObject> objects_;
};

// What argument conversion needs besides the words themselves.
struct ArgumentContext {
    explicit ArgumentContext(host::Host &h) : host(h) {}

    host::Host &host;
    DecodeOptions decode;    // how PNG and JPEG files become pictures
    bool section = false;    // pictures as DIB sections
    std::string fileFolder;  // relative file names are read from here; empty: as given
    std::FILE *progressStream = stderr;
    bool progressIsTerminal = false;   // the bar is drawn only on a terminal
    std::unique_ptr<ProgressBar> bar;  // made for a `bar` argument

    // How a picture result is written: the JPEG quality, and the format on
    // standard output (--format; empty when not given).
    EncodeOptions encode;
    std::string outputFormat;
};

// Converts one word for `parameter` of `method`:
//   Picture           a picture file, or nil
//   Integer, Double   a number; Color 0xRRGGBB or &hRRGGBB; Boolean true/false
//   Point             X,Y (a VokTypes Point when that class is registered,
//                     else a plain host object holding x and y), or nil
//   IProgressHandler  nil, bar or log
//   String            the word's bytes
//   any other object  nil only
// Objects made are kept in `owned`. Throws CliError (usage or file error).
host::Value ConvertArgument(ArgumentContext &context, const host::RegisteredMethod &method,
                            const host::Parameter &parameter, const std::string &word,
                            OwnedObjects &owned);

// Throws a usage CliError unless `count` words fit the method's parameters.
void CheckArgumentCount(const host::RegisteredMethod &method, size_t count);

// Converts every word in declaration order, after checking their number.
std::vector<host::Value> ConvertArguments(ArgumentContext &context,
                                          const host::RegisteredMethod &method,
                                          const std::vector<std::string> &words,
                                          OwnedObjects &owned);

// "InvertPicture(p as Picture, ...) as Picture" as registered, for messages.
std::string DescribeMethod(const host::RegisteredMethod &method);

// The type name in lower case, for comparisons ("Picture" and "picture" alike).
std::string LowerTypeName(const std::string &type);

}  // namespace vok::cli
