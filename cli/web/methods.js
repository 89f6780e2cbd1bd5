// The method page: a form made from the chosen method's declaration, the
// call sent to /api/methods/call, its progress read from
// /api/methods/progress/KEY while it runs, and its outcome shown beside the
// input with the command line that repeats it.
"use strict";

const page = {
  listing: null,       // what GET /api/methods answered
  method: null,        // the chosen method's entry of the listing
  uploads: new Map(),  // argument index -> File chosen for it
  running: false,
};

const $ = (id) => document.getElementById(id);

function element(tag, attributes = {}, children = []) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "text") node.textContent = value;
    else if (name === "className") node.className = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child);
  return node;
}

function sampleNamed(name) {
  return page.listing.samples.find((s) => s.name === name);
}

function bytesText(n) {
  if (n >= 1 << 20) return (n / (1 << 20)).toFixed(n % (1 << 20) ? 1 : 0) + " MiB";
  if (n >= 1 << 10) return (n / (1 << 10)).toFixed(0) + " KiB";
  return n + " bytes";
}

// "0x336699" -> "#336699" for the colour picker, and back.
function pickerColour(word) {
  const m = /^(?:0x|&h)([0-9a-f]{1,6})$/i.exec(word || "");
  return "#" + (m ? m[1].padStart(6, "0") : "000000").toLowerCase();
}
function wordColour(picker) { return "0x" + picker.slice(1).toUpperCase(); }

// ---- The form ---------------------------------------------------------------

// A Picture: a built-in sample, nil, or a file of the user's, which is kept
// (in page.uploads) when another method is chosen.
function pictureField(index, parameter) {
  const box = element("div", { className: "picture-choice" });
  const choice = element("select", { id: "arg" + index, name: "arg" + index });
  for (const sample of page.listing.samples)
    choice.append(element("option", { value: sample.name, text: sample.name + " (built in)" }));
  choice.append(element("option", { value: "nil", text: "nil" }));
  choice.append(element("option", { value: "upload", text: "a file of yours..." }));
  choice.value = sampleNamed(parameter.default) || parameter.default === "nil" ? parameter.default : "nil";
  const file = element("input", { type: "file", id: "file" + index,
                                   accept: "image/png,image/jpeg,image/bmp,.bmp,.png,.jpg,.jpeg" });
  file.hidden = true;
  const pick = element("button", { type: "button", text: "Choose a file..." });
  const name = element("span", { className: "file-name" });
  const uploadRow = element("div", { className: "upload-row" }, [pick, name]);
  const thumb = element("img", { className: "thumb", alt: "" });
  const update = () => {
    const upload = page.uploads.get(index);
    const sample = sampleNamed(choice.value);
    uploadRow.hidden = choice.value !== "upload";
    name.textContent = upload ? upload.file.name + " (" + bytesText(upload.file.size) + ")"
                              : "no file chosen";
    if (sample) thumb.src = sample.png;
    else if (choice.value === "upload" && upload) thumb.src = upload.url;
    thumb.hidden = !(sample || (choice.value === "upload" && upload));
  };
  choice.addEventListener("change", () => {
    update();
    if (choice.value === "upload" && !page.uploads.get(index)) file.click();
  });
  pick.addEventListener("click", () => file.click());
  file.addEventListener("change", () => {
    if (!file.files.length) return;  // the choice was cancelled: the old file stays
    const old = page.uploads.get(index);
    if (old) URL.revokeObjectURL(old.url);
    const f = file.files[0];
    page.uploads.set(index, { file: f, url: URL.createObjectURL(f) });
    choice.value = "upload";
    update();
  });
  box.append(choice, uploadRow, file, thumb);
  box.update = update;
  update();
  return box;
}

function parameterField(index, parameter) {
  const id = "arg" + index;
  switch (parameter.input) {
    case "picture":
      return pictureField(index, parameter);
    case "integer":
    case "double":
      return element("input", { type: "text", id, name: id, value: parameter.default,
                                inputmode: parameter.input === "integer" ? "numeric" : "decimal",
                                spellcheck: "false" });
    case "color": {
      const picker = element("input", { type: "color", id, name: id,
                                        value: pickerColour(parameter.default) });
      const shown = element("code", { text: wordColour(picker.value) });
      picker.addEventListener("input", () => { shown.textContent = wordColour(picker.value); });
      return element("div", { className: "colour" }, [picker, shown]);
    }
    case "point":
      return element("input", { type: "text", id, name: id, value: parameter.default,
                                placeholder: "X,Y or nil", spellcheck: "false" });
    case "progress": {
      const choice = element("select", { id, name: id });
      choice.append(element("option", { value: "bar", text: "a handler (live bar)" }));
      choice.append(element("option", { value: "nil", text: "none (nil)" }));
      choice.value = parameter.default === "nil" ? "nil" : "bar";
      return choice;
    }
    case "boolean": {
      const choice = element("select", { id, name: id });
      for (const v of ["false", "true"]) choice.append(element("option", { value: v, text: v }));
      choice.value = parameter.default === "true" ? "true" : "false";
      return choice;
    }
    case "string":
      return element("input", { type: "text", id, name: id, value: parameter.default });
    default:
      return element("input", { type: "text", id, name: id, value: "nil", disabled: "" });
  }
}

const hints = {
  point: "X,Y as two whole numbers, or nil",
  integer: "a whole number",
  double: "a number: 0.5, -30, 1e3",
};

// The files chosen for the current method's pictures, in the order of its
// Picture parameters (null where a sample or nil is chosen).
function chosenUploads() {
  if (!page.method) return [];
  const uploads = [];
  page.method.parameters.forEach((parameter, index) => {
    if (parameter.input !== "picture") return;
    uploads.push($("arg" + index).value === "upload" ? page.uploads.get(index) || null : null);
  });
  return uploads;
}

function showMethod(name) {
  const method = page.listing.methods.find((m) => m.name === name) || page.listing.methods[0];
  // A file chosen for the k-th picture goes on to the next method's k-th
  // picture, so that one photo can be tried with method after method.
  const carried = chosenUploads();
  for (const upload of page.uploads.values())
    if (!carried.includes(upload)) URL.revokeObjectURL(upload.url);
  page.uploads.clear();
  page.method = method;
  $("method").value = method.name;
  $("declaration").textContent = method.declaration;
  $("description").textContent = method.description
    ? "The arguments start as in the gallery: " + method.description : "";
  const box = $("parameters");
  box.replaceChildren(element("legend", { text: "Arguments" }));
  method.parameters.forEach((parameter, index) => {
    const label = element("label", { for: "arg" + index, text: parameter.name },
                          [element("span", { className: "type", text: "as " + parameter.type })]);
    const row = element("div", { className: "parameter" }, [label, parameterField(index, parameter)]);
    if (hints[parameter.input]) row.append(element("span", { className: "hint", text: hints[parameter.input] }));
    box.append(row);
  });
  let picture = 0;
  method.parameters.forEach((parameter, index) => {
    if (parameter.input !== "picture") return;
    const upload = carried[picture++];
    if (!upload) return;
    page.uploads.set(index, upload);
    const choice = $("arg" + index);
    choice.value = "upload";
    choice.parentElement.update();
  });
  if (location.hash !== "#" + method.name) history.replaceState(null, "", "#" + method.name);
}

function fillMethodList() {
  const select = $("method");
  select.replaceChildren();
  const groups = new Map();
  for (const method of page.listing.methods) {
    if (!groups.has(method.plugin)) {
      const group = element("optgroup", { label: method.plugin });
      groups.set(method.plugin, group);
      select.append(group);
    }
    groups.get(method.plugin).append(element("option", { value: method.name, text: method.name }));
  }
  select.addEventListener("change", () => showMethod(select.value));
}

// ---- The call ---------------------------------------------------------------

function progressKey() {
  const random = crypto.getRandomValues(new Uint32Array(2));
  return "call-" + Date.now().toString(36) + "-" + random[0].toString(36) + random[1].toString(36);
}

function setProgress(state) {
  const bar = $("progress"), text = $("progress-text");
  bar.hidden = false;
  if (!state || state.state === "preparing" || state.state === "waiting") {
    bar.removeAttribute("value");
    text.textContent = !state ? "calling..."
      : state.state === "waiting" ? "waiting for the host (another request is using it)"
      : "reading the pictures";
    return;
  }
  if (state.total > 0) {
    bar.max = state.total;
    bar.value = Math.min(state.value, state.total);
    text.textContent = state.value + " of " + state.total + " (" +
                       Math.round(100 * Math.min(state.value, state.total) / state.total) + "%)";
  } else {
    bar.removeAttribute("value");
    text.textContent = "running";
  }
}

// Reads the call's progress until `done` resolves; every answer is shown.
async function followProgress(key, done) {
  let finished = false;
  const end = () => { finished = true; };
  done.then(end, end);
  while (!finished) {
    try {
      const answer = await fetch("/api/methods/progress/" + key, { cache: "no-store" });
      if (answer.ok && !finished) setProgress(await answer.json());
    } catch (e) {
      // The call's own answer says what went wrong.
    }
    await new Promise((resolve) => setTimeout(resolve, 80));
  }
}

function collectForm() {
  const form = new FormData();
  form.append("method", page.method.name);
  const problems = [];
  let uploadBytes = 0;
  page.method.parameters.forEach((parameter, index) => {
    const field = $("arg" + index);
    if (parameter.input === "picture" && field.value === "upload") {
      const upload = page.uploads.get(index);
      if (!upload) {
        problems.push(parameter.name + ": choose a file, a sample or nil");
        return;
      }
      uploadBytes += upload.file.size;
      form.append("arg" + index, upload.file, upload.file.name);
    } else if (parameter.input === "color") {
      form.append("arg" + index, wordColour(field.value));
    } else {
      form.append("arg" + index, field.value.trim());
    }
  });
  if (uploadBytes > page.listing.maxUploadBytes)
    problems.push("the files come to " + bytesText(uploadBytes) + ", more than the " +
                  bytesText(page.listing.maxUploadBytes) + " that vok serve takes");
  if ($("depth").value !== "32") form.append("depth", $("depth").value);
  if ($("top-down").checked) form.append("topDown", "true");
  if ($("section").checked) form.append("section", "true");
  return { form, problems };
}

function listItems(list, texts) {
  list.replaceChildren(...texts.map((t) => element("li", { text: t })));
}

function facts(picture) {
  return picture.width + " \u00d7 " + picture.height + ", " + picture.depth +
         (picture.depth === 1 ? " bit" : " bits") + (picture.bottomUp ? ", bottom-up" : ", top-down");
}

function inputFigure(input, index) {
  const sample = sampleNamed(input.name);
  const upload = page.uploads.get(index);
  const src = sample ? sample.png : upload ? upload.url : null;
  const figure = element("figure", { className: "input" });
  if (src) figure.append(element("img", { src, alt: input.name }));
  figure.append(element("figcaption", {}, [
    element("b", { text: input.parameter + ": " }), input.name,
    element("br"), input.width ? facts(input) : "",
  ]));
  return figure;
}

function resultFigure(answer) {
  const result = answer.result;
  const figure = element("figure", { className: "result", id: "result" });
  if (result.kind === "picture") {
    const img = element("img", { id: "result-image", src: result.png, alt: answer.method + " result" });
    figure.append(img, element("figcaption", {}, [
      element("b", { text: "Result: " }), element("span", { id: "result-facts", text: facts(result) }),
      element("div", { className: "downloads" }, [
        element("a", { href: result.png + "?download=1", id: "download-png", text: "Download PNG" }),
        element("a", { href: result.bmp + "?download=1", id: "download-bmp", text: "Download BMP (the DIB as it is)" }),
      ]),
    ]));
  } else if (result.kind === "value") {
    figure.append(element("div", { className: "value", id: "result-value", text: result.text }),
                  element("figcaption", { text: "Result (" + page.method.returns + ")" }));
  } else if (result.kind === "nil") {
    figure.append(element("div", { className: "value", id: "result-value", text: "nil" }),
                  element("figcaption", { text: "No result: the method returned nil" }));
  } else {
    return null;
  }
  return figure;
}

// Counts what the page showed, so that a script can wait for the next one.
function shown() {
  document.body.dataset.shown = String(Number(document.body.dataset.shown || 0) + 1);
}

function showAnswer(answer, status) {
  $("outcome").hidden = false;
  const messages = [];
  if (answer.error) messages.push(answer.error + (status === 413 ? " (413)" : ""));
  for (const m of answer.messages || []) messages.push(m);
  listItems($("messages"), messages);
  listItems($("audit"), answer.audit || []);
  $("audit-box").hidden = !(answer.audit && answer.audit.length);
  const pictures = $("pictures");
  pictures.replaceChildren();
  (answer.inputs || []).forEach((input) => {
    if (input.name === "nil") return;
    const index = page.method.parameters.findIndex((p) => p.name === input.parameter);
    pictures.append(inputFigure(input, index));
  });
  if (answer.result) {
    const figure = resultFigure(answer);
    if (figure) pictures.append(figure);
  }
  $("command").textContent = answer.command || "";
  $("command").parentElement.parentElement.hidden = !answer.command;
  const samples = (answer.inputs || []).map((i) => sampleNamed(i.name)).filter(Boolean);
  const note = $("command-note");
  note.replaceChildren();
  if (samples.length) {
    note.append("Built-in samples are files that ", element("code", { text: "vok demo" }),
                " writes; or download ");
    [...new Set(samples)].forEach((s, k) => {
      if (k) note.append(", ");
      note.append(element("a", { href: s.bmp, download: s.name, text: s.name }));
    });
    note.append(".");
  }
  const progress = answer.progress;
  if (progress && progress.reports > 0) {
    setProgress({ state: "done", value: progress.value, total: progress.total });
    $("progress-text").textContent = progress.reports +
      (progress.reports === 1 ? " progress report: " : " progress reports, the last ") +
      progress.value + " of " + progress.total;
  } else {
    $("progress").hidden = true;
    $("progress-text").textContent = "";
  }
  shown();
}

function showProblem(text) {
  $("outcome").hidden = false;
  listItems($("messages"), [text]);
  $("audit-box").hidden = true;
  $("pictures").replaceChildren();
  $("command").parentElement.parentElement.hidden = true;
  $("progress").hidden = true;
  $("progress-text").textContent = "";
  shown();
}

async function runCall(event) {
  event.preventDefault();
  if (page.running || !page.method) return;
  const { form, problems } = collectForm();
  if (problems.length) {
    showProblem(problems.join("; "));
    return;
  }
  const followed = page.method.parameters.some((p, i) => p.input === "progress" && $("arg" + i).value !== "nil");
  const key = progressKey();
  if (followed) form.append("progress", key);
  page.running = true;
  $("run").disabled = true;
  $("progress").hidden = !followed;
  $("progress-text").textContent = "calling...";
  if (followed) setProgress(null);
  const call = fetch("/api/methods/call", { method: "POST", body: form });
  if (followed) followProgress(key, call);
  try {
    const answer = await call;
    let body;
    try {
      body = await answer.json();
    } catch (e) {
      body = { error: answer.status + " " + answer.statusText };
    }
    showAnswer(body, answer.status);
  } catch (e) {
    showProblem("the call did not reach the server or its answer was lost: " + e.message +
                (page.uploads.size ? " (a chosen file that was moved or changed since cannot be " +
                                     "sent: choose it again)" : ""));
  } finally {
    page.running = false;
    $("run").disabled = false;
  }
}

// Copies the command line; where the clipboard is not offered (a page not
// served from this machine), selects it for the user to copy.
function copyCommand() {
  const select = () => {
    const range = document.createRange();
    range.selectNodeContents($("command"));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  };
  if (navigator.clipboard) navigator.clipboard.writeText($("command").textContent).catch(select);
  else select();
}

async function start() {
  try {
    const answer = await fetch("/api/methods", { cache: "no-store" });
    page.listing = await answer.json();
    if (!answer.ok) throw new Error(page.listing.error || answer.statusText);
  } catch (e) {
    showProblem("the list of methods could not be read: " + e.message);
    return;
  }
  if (!page.listing.methods.length) {
    showProblem("no picture method is registered: are the plug-ins in the plug-in folder?");
    return;
  }
  fillMethodList();
  showMethod(decodeURIComponent(location.hash.slice(1)));
  // A link to #METHOD on this page chooses that method.
  window.addEventListener("hashchange", () => {
    const name = decodeURIComponent(location.hash.slice(1));
    if (name !== page.method.name) showMethod(name);
  });
  $("call-form").addEventListener("submit", runCall);
  $("copy").addEventListener("click", copyCommand);
  document.body.dataset.ready = "true";
}

start();
