// One call of a picture method from the method page: the form it came in,
// the pictures decoded from memory, the call in the host with its progress
// and the host's audit, and the answer the page shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serve_context.h"
#include "serve_method_state.h"

namespace vok::cli {

// What the method page keeps for as long as the server runs.
struct MethodPageState {
    ProgressBoard progress;
    ResultStore results;
};

// One part of a call's form: a text field or an uploaded file.
struct FormPart {
    std::string name;
    std::string filename;  // an upload's name as the browser sent it
    bool isFile = false;
    std::string content;
};

// The form of a call, its fields checked but not yet against the method:
//   method      the method's name
//   argN        the word for parameter N (0, 1, ...), as vok call takes it, or
//               for a Picture an uploaded file, "nil" or a sample's name
//   depth       32, 24 or 1 (vok call's --depth); topDown, section: true/false
//   progress    a key of 1 to 64 letters, digits, '-', '_' under which the
//               call's progress can be read while it runs
struct MethodCallForm {
    std::string method;
    std::vector<FormPart> arguments;  // argN at index N
    int32_t depth = 32;
    bool topDown = false;
    bool section = false;
    std::string progressKey;  // empty: not followed
};

// Throws RequestError(400) for an unknown or repeated field, a missing
// method, a gap in the arguments or a bad option value.
MethodCallForm ParseMethodCallForm(const std::vector<FormPart> &parts);

// A picture method: a registered global method that takes or returns a picture.
bool IsPictureMethod(const host::RegisteredMethod &method);

// The built-in pictures a Picture argument can name instead of an upload:
// vok demo's inputs, as the BMP files it writes (sample.bmp, mask.bmp, ...).
struct SampleFile {
    std::string name;  // "sample.bmp"
    std::string caption;
    std::vector<uint8_t> bmp;
    std::vector<uint8_t> png;  // for showing
};
const std::vector<SampleFile> &SampleFiles();

// The answer to a call: its HTTP status and JSON body.
struct MethodCallAnswer {
    int status = 200;
    std::string json;
};

// Runs the call under context.hostMutex: decodes the pictures from memory,
// makes the arguments, calls the method with new pictures above --max-pixels
// refused, keeps a copy of a picture result in state.results, releases every
// host object it made and reports what the host's audit finds new. Its
// progress is in state.progress under form.progressKey meanwhile. Throws RequestError: 400 for a
// method that is not a picture method, a wrong number of arguments, bad words
// and undecodable uploads; 413 for a picture declaring more pixels than
// --max-pixels. A host failure is answered with 500 and the audit.
MethodCallAnswer RunMethodCall(ServeContext &context, MethodPageState &state,
                               const MethodCallForm &form);

}  // namespace vok::cli
