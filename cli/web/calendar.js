// The live calendar page: each control's surface shown enlarged, the pointer
// forwarded in control coordinates, the control's state and events shown
// after every answer. Requests go out one at a time, in order.
"use strict";

const state = {
  declarations: null,  // {properties: [...], events: [...]}
  boxes: new Map(),    // control id -> {element, control}
  maxControls: 6,
  queue: Promise.resolve(),
};

// Events whose handler may cancel the control's own reaction, and events
// whose answer the control reads.
const CANCELLING = new Set(["MouseDown", "YearFieldClicked", "DayClicked"]);

function scale() { return Number(document.getElementById("scale").value); }

function setStatus(text) { document.getElementById("status").textContent = text; }

// POSTs (or GETs, without parameters) in order; answers the parsed JSON.
// A failed request shows its message where `messages` says.
function request(path, parameters, messages) {
  const run = async () => {
    const init = parameters === undefined ? {} : {
      method: "POST",
      headers: {"Content-Type": "application/json"},
      body: JSON.stringify(parameters),
    };
    const response = await fetch(path, init);
    const answer = await response.json().catch(() => ({error: response.statusText}));
    if (!response.ok) {
      showMessages(messages, [answer.error || ("request failed: " + response.status)]);
      throw new Error(answer.error);
    }
    return answer;
  };
  const done = state.queue.then(run, run);
  state.queue = done.catch(() => {});
  return done;
}

function showMessages(element, messages) {
  const target = element || document.getElementById("page-messages");
  target.textContent = "";
  for (const m of messages || []) {
    const line = document.createElement("div");
    line.textContent = m;
    target.append(line);
  }
}

// ---- Building a control's box ----------------------------------------------------

function elementId(name, id, first) { return first ? name : name + "-" + id; }

function makeBox(control, first) {
  const template = document.getElementById("calendar-template");
  const element = template.content.firstElementChild.cloneNode(true);
  element.id = "control-" + control.id;
  element.dataset.control = control.id;
  element.querySelector(".name").textContent = "Control " + control.id;
  const surface = element.querySelector(".surface");
  surface.id = elementId("surface", control.id, first);
  element.querySelector(".shown-month").id = elementId("shown-month", control.id, first);
  element.querySelector(".selected-day").id = elementId("selected-day", control.id, first);
  element.querySelector(".log").id = elementId("event-log", control.id, first);
  const box = {element, control, lastMove: null, pendingMove: null, moving: false};
  state.boxes.set(control.id, box);
  wirePointer(box, surface);
  element.querySelector(".reset").onclick = () =>
    act(box, "/api/calendar/reset", {}, "reset: a new control");
  element.querySelector(".remove").onclick = () => removeBox(box);
  element.querySelector(".clear-log").onclick = (e) => {
    e.preventDefault();  // inside the summary: clears without folding the log
    element.querySelector(".log").textContent = "";
  };
  buildProperties(box);
  buildHandlers(box);
  element.querySelector(".day-form").onsubmit = (e) => {
    e.preventDefault();
    const form = e.target;
    act(box, "/api/calendar/day", {list: form.list.value, date: form.date.value.trim(), action: "add"});
  };
  element.querySelector(".disabled-form").onsubmit = (e) => {
    e.preventDefault();
    act(box, "/api/calendar/disabled-day", {date: e.target.date.value.trim(), action: "add"});
  };
  document.getElementById("controls").append(element);
  show(box, control);
  // What the control raised before this page opened.
  logEvents(box, control.recent || []);
  return box;
}

function controlPoint(surface, event, control) {
  const r = surface.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - r.left) * control.width / r.width),
    y: Math.floor((event.clientY - r.top) * control.height / r.height),
  };
}

function wirePointer(box, surface) {
  surface.addEventListener("contextmenu", (e) => e.preventDefault());
  surface.addEventListener("mousedown", (e) => {
    if (e.button !== 0 && e.button !== 2) return;
    e.preventDefault();
    const p = controlPoint(surface, e, box.control);
    act(box, "/api/calendar/input",
        {action: e.button === 2 ? "context-click" : "click", x: p.x, y: p.y});
  });
  surface.addEventListener("mousemove", (e) => {
    const p = controlPoint(surface, e, box.control);
    if (box.lastMove && box.lastMove.x === p.x && box.lastMove.y === p.y) return;
    box.lastMove = p;
    // Moves are sent one at a time; while one is on its way only the
    // newest position waits.
    box.pendingMove = p;
    if (!box.moving) sendMoves(box);
  });
  surface.addEventListener("mouseleave", () => {
    box.lastMove = null;
    box.pendingMove = null;
    act(box, "/api/calendar/input", {action: "exit"});
  });
}

async function sendMoves(box) {
  box.moving = true;
  while (box.pendingMove) {
    const p = box.pendingMove;
    box.pendingMove = null;
    await act(box, "/api/calendar/input", {action: "move", x: p.x, y: p.y}).catch(() => {});
  }
  box.moving = false;
}

function buildProperties(box) {
  const panel = box.element.querySelector(".properties");
  let group;
  for (const p of state.declarations.properties) {
    if (p.kind === "dictionary" || !p.readable) continue;
    const g = p.group || "Run time";
    if (g !== group) {
      group = g;
      const heading = document.createElement("div");
      heading.className = "group";
      heading.textContent = g;
      panel.append(heading);
    }
    const label = document.createElement("label");
    label.textContent = p.name;
    label.title = p.name + " as " + p.type;
    let input;
    if (p.kind === "boolean") {
      input = document.createElement("input");
      input.type = "checkbox";
    } else if (p.kind === "integer" && p.labels.length > 0) {
      input = document.createElement("select");
      p.labels.forEach((text, k) => input.add(new Option(text, String(k))));
    } else if (p.kind === "color") {
      input = document.createElement("input");
      input.type = "color";
    } else {
      input = document.createElement("input");
      input.type = p.kind === "integer" ? "number" : "text";
      if (p.kind === "date") input.placeholder = "YYYY-MM-DD or nil";
    }
    input.name = p.name;
    input.id = "property-" + box.control.id + "-" + p.name;
    label.htmlFor = input.id;
    input.disabled = !p.settable;
    input.addEventListener("change", () => {
      const value = p.kind === "boolean" ? String(input.checked)
          : p.kind === "integer" && p.labels.length > 0 ? input.options[input.selectedIndex].text
          : input.value.trim();
      act(box, "/api/calendar/property", {name: p.name, value})
          .catch(() => show(box, box.control));
    });
    panel.append(label, input);
  }
}

function buildHandlers(box) {
  const panel = box.element.querySelector(".handlers");
  for (const e of state.declarations.events) {
    const label = document.createElement("label");
    label.textContent = e.name;
    label.title = e.declaration;
    const select = document.createElement("select");
    select.name = e.name;
    const choices = [["default", "logs it"], ["none", "no handler"]];
    if (CANCELLING.has(e.name)) choices.push(["cancel", "logs, cancels"]);
    if (e.answers) choices.push(["true", "answers true"], ["false", "answers false"]);
    for (const [value, text] of choices) select.add(new Option(text, value));
    select.addEventListener("change", () =>
      act(box, "/api/calendar/handler", {event: e.name, action: select.value})
          .catch(() => show(box, box.control)));
    panel.append(label, select);
  }
}

// ---- Showing a control ---------------------------------------------------------------

function show(box, control) {
  box.control = control;
  const el = box.element;
  const surface = el.querySelector(".surface");
  surface.src = control.surface;
  surface.style.width = control.width * scale() + "px";
  surface.style.height = control.height * scale() + "px";
  el.style.width = Math.max(control.width * scale() + 22, 380) + "px";
  el.querySelector(".shown-month").textContent = control.shownMonth;
  el.querySelector(".selected-day").textContent = control.selectedDate;
  for (const [name, text] of Object.entries(control.properties)) {
    const input = el.querySelector('.properties [name="' + name + '"]');
    if (!input) continue;
    if (input.type === "checkbox") input.checked = text === "true";
    else if (input.type === "color") input.value = "#" + text.slice(2).toLowerCase();
    else input.value = text;
  }
  for (const [name, action] of Object.entries(control.handlers)) {
    const select = el.querySelector('.handlers [name="' + name + '"]');
    if (select) select.value = action;
  }
  const days = el.querySelector(".day-list");
  days.textContent = "";
  for (const list of ["special", "marked"]) {
    for (const date of control[list]) {
      days.append(dayItem(box, list + " " + date, "/api/calendar/day", {list, date}));
    }
  }
  const disabled = el.querySelector(".disabled-list");
  disabled.textContent = "";
  for (const date of control.disabledDays) {
    disabled.append(dayItem(box, date, "/api/calendar/disabled-day", {date}));
  }
}

function dayItem(box, text, path, parameters) {
  const item = document.createElement("li");
  item.textContent = text + " ";
  const remove = document.createElement("button");
  remove.type = "button";
  remove.textContent = "remove";
  remove.onclick = () => act(box, path, Object.assign({action: "remove"}, parameters));
  item.append(remove);
  return item;
}

// Prepends the events of one answer to the log, newest first. A run of
// QueryDayEnabled events (the control asks once per day when it redraws)
// shows as one line.
function logEvents(box, events, note) {
  const log = box.element.querySelector(".log");
  const lines = [];
  for (let k = 0; k < events.length;) {
    let end = k + 1;
    if (events[k].name === "QueryDayEnabled") {
      while (end < events.length && events[end].name === "QueryDayEnabled") ++end;
    }
    if (end - k > 1) {
      lines.push({text: "QueryDayEnabled × " + (end - k) + " (" + events[k].arguments.join(" ") +
                        " … " + events[end - 1].arguments.join(" ") + ")", name: "QueryDayEnabled"});
    } else {
      const e = events[k];
      lines.push({text: e.text + (e.name === "QueryDayEnabled" ? " → " + (e.answer ? "true" : "false") : ""),
                  name: e.name});
    }
    k = end;
  }
  if (note) lines.push({text: "— " + note, note: true});
  for (const line of lines) {
    const item = document.createElement("li");
    item.textContent = line.text;
    if (line.name) item.dataset.event = line.name;
    if (line.note) item.className = "note";
    log.prepend(item);
  }
}

async function act(box, path, parameters, note) {
  const messages = box.element.querySelector(".messages");
  const answer = await request(path, Object.assign({control: box.control.id}, parameters), messages);
  showMessages(messages, answer.messages);
  logEvents(box, answer.events || [], note);
  show(box, answer.control);
  return answer;
}

async function removeBox(box) {
  await request("/api/calendar/remove", {control: box.control.id}, null);
  state.boxes.delete(box.control.id);
  box.element.remove();
}

async function addControl() {
  const answer = await request("/api/calendar/add", {}, null);
  makeBox(answer.control, state.boxes.size === 0);
  showMessages(null, answer.messages);
  return answer;
}

async function start() {
  document.getElementById("add-control").onclick = () => addControl().catch(() => {});
  document.getElementById("scale").onchange = () => {
    for (const box of state.boxes.values()) show(box, box.control);
  };
  let overview;
  try {
    overview = await request("/api/calendar");
  } catch (e) {
    setStatus("");
    return;
  }
  state.declarations = overview.declarations;
  state.maxControls = overview.maxControls;
  overview.controls.forEach((control, k) => makeBox(control, k === 0));
  showMessages(null, overview.messages);
  const wanted = Number(new URLSearchParams(location.search).get("controls") || 0);
  const target = Math.min(Math.max(wanted, 1), state.maxControls);
  while (state.boxes.size < target) await addControl();
  document.body.dataset.ready = "true";
}

start();
