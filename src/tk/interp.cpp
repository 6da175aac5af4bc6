#include "tk/interp.h"

#include <tk.h>

#include <iostream>
#include <utility>

namespace tk {

namespace {

// What a registered command owns. The callable is shared so that a command that deletes
// itself while it runs (a one-shot timer) keeps its callable alive until it returns.
struct Holder {
  std::shared_ptr<Callback> fn;
  std::shared_ptr<bool> alive;
};

extern "C" int trampoline(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  std::shared_ptr<Callback> fn = static_cast<Holder*>(data)->fn;
  try {
    Args args;
    args.reserve(objc > 0 ? static_cast<std::size_t>(objc - 1) : 0);
    for (int i = 1; i < objc; ++i) args.emplace_back(objv[i]);
    Obj result = (*fn)(args);
    Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown C++ exception", -1));
  }
  return TCL_ERROR;
}

extern "C" void delete_holder(ClientData data) {
  auto* holder = static_cast<Holder*>(data);
  *holder->alive = false;
  delete holder;
}

std::string result_text(Tcl_Interp* interp) {
  int length = 0;
  const char* text = Tcl_GetStringFromObj(Tcl_GetObjResult(interp), &length);
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

Interp::Interp(std::string_view app_name) {
  static const bool found = [] {
    Tcl_FindExecutable(nullptr);
    return true;
  }();
  (void)found;
  interp_ = Tcl_CreateInterp();
  // Tk names the application and its window class after argv0; an empty argv keeps Tk from
  // reading options that were never given.
  set_var("argv0", Obj(app_name));
  set_var("argv", Obj());
  set_var("argc", Obj(0));
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    std::string message = result_text(interp_);
    Tcl_DeleteInterp(interp_);
    throw Error(message);
  }
  // The program hands file names to Tcl as UTF-8 bytes; Tcl must read and write native names
  // (the folder chooser's answer) the same way, also when the process runs without a locale.
  call({"encoding", "system", "utf-8"});
  // An error in an event handler ends that handler; the program opens no dialog for it, so
  // the report goes to standard error and the event loop goes on.
  // Tcl hands background errors to the global `bgerror`, which replaces Tk's dialog one.
  background_errors_ =
      std::make_unique<Command>(Command::named(*this, "::bgerror", [](const Args& args) {
        std::cerr << "ferrowyn: " << (args.empty() ? std::string() : args.front().str()) << '\n';
        return Obj();
      }));
}

Interp::~Interp() {
  background_errors_.reset();
  if (main_window_exists()) Tcl_Eval(interp_, "destroy .");
  Tcl_DeleteInterp(interp_);
}

Obj Interp::call(const std::vector<Obj>& words) {
  std::vector<Tcl_Obj*> raw_words;
  raw_words.reserve(words.size());
  for (const Obj& word : words) raw_words.push_back(word.get());
  Tcl_Preserve(interp_);
  int code = Tcl_EvalObjv(interp_, static_cast<int>(raw_words.size()), raw_words.data(), 0);
  Obj result(Tcl_GetObjResult(interp_));
  Tcl_Release(interp_);
  if (code != TCL_OK) throw Error(result.str());
  return result;
}

Obj Interp::eval(std::string_view script) {
  Obj code(script);
  if (Tcl_EvalObjEx(interp_, code.get(), 0) != TCL_OK) throw Error(result_text(interp_));
  return Obj(Tcl_GetObjResult(interp_));
}

Obj Interp::get_var(std::string_view name) {
  Obj key(name);
  Tcl_Obj* value = Tcl_ObjGetVar2(interp_, key.get(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (value == nullptr) throw Error(result_text(interp_));
  return Obj(value);
}

void Interp::set_var(std::string_view name, const Obj& value) {
  Obj key(name);
  if (Tcl_ObjSetVar2(interp_, key.get(), nullptr, value.get(),
                     TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
    throw Error(result_text(interp_));
  }
}

std::string Interp::unique_name(std::string_view prefix) {
  return std::string(prefix) + std::to_string(++counter_);
}

void Interp::update() { call({"update"}); }

void Interp::update_idletasks() { call({"update", "idletasks"}); }

bool Interp::do_one_event(bool wait) {
  return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : (TCL_ALL_EVENTS | TCL_DONT_WAIT)) != 0;
}

void Interp::main_loop() {
  while (main_window_exists()) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

bool Interp::main_window_exists() { return Tk_MainWindow(interp_) != nullptr; }

Command::Command(Interp& interp, Callback callback, std::string_view prefix)
    : Command(interp, interp.unique_name(prefix), std::move(callback), 0) {}

Command Command::named(Interp& interp, std::string name, Callback callback) {
  return Command(interp, std::move(name), std::move(callback), 0);
}

Command::Command(Interp& interp, std::string name, Callback callback, int)
    : interp_(&interp), name_(std::move(name)) {
  auto* holder =
      new Holder{std::make_shared<Callback>(std::move(callback)), std::make_shared<bool>(true)};
  alive_ = holder->alive;
  token_ = Tcl_CreateObjCommand(interp.raw(), name_.c_str(), trampoline, holder, delete_holder);
}

Command::Command(Command&& other) noexcept
    : interp_(other.interp_),
      name_(std::move(other.name_)),
      token_(std::exchange(other.token_, nullptr)),
      alive_(std::move(other.alive_)) {}

Command& Command::operator=(Command&& other) noexcept {
  if (this != &other) {
    reset();
    interp_ = other.interp_;
    name_ = std::move(other.name_);
    token_ = std::exchange(other.token_, nullptr);
    alive_ = std::move(other.alive_);
  }
  return *this;
}

Command::~Command() { reset(); }

void Command::reset() {
  if (token_ != nullptr && alive_ && *alive_) Tcl_DeleteCommandFromToken(interp_->raw(), token_);
  token_ = nullptr;
  alive_.reset();
}

Callback action(std::function<void()> fn) {
  return [fn = std::move(fn)](const Args&) {
    fn();
    return Obj();
  };
}

struct After::State {
  Interp* interp = nullptr;
  std::optional<Command> command;
  std::string id;
};

After::After(Interp& interp, int milliseconds, std::function<void()> fn)
    : After(interp, Obj(milliseconds), std::move(fn)) {}

After After::idle(Interp& interp, std::function<void()> fn) {
  return After(interp, Obj("idle"), std::move(fn));
}

After::After(Interp& interp, const Obj& when, std::function<void()> fn)
    : state_(std::make_shared<State>()) {
  state_->interp = &interp;
  std::weak_ptr<State> weak = state_;
  state_->command.emplace(
      interp,
      [weak, fn = std::move(fn)](const Args&) {
        std::shared_ptr<State> state = weak.lock();
        if (state) state->id.clear();
        // The command is removed only after the callable returns, even when it throws.
        struct Cleanup {
          std::shared_ptr<State>& state;
          ~Cleanup() {
            if (state) state->command.reset();
          }
        } cleanup{state};
        fn();
        return Obj();
      },
      "::ferrowyn::after");
  state_->id = interp.call({"after", when, state_->command->name()}).str();
}

After::After(After&& other) noexcept : state_(std::move(other.state_)) {}

After& After::operator=(After&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

After::~After() { cancel(); }

bool After::pending() const { return state_ && !state_->id.empty(); }

void After::cancel() {
  if (!state_) return;
  if (!state_->id.empty()) {
    Tcl_Interp* raw = state_->interp->raw();
    Obj words[] = {Obj("after"), Obj("cancel"), Obj(state_->id)};
    Tcl_Obj* raw_words[] = {words[0].get(), words[1].get(), words[2].get()};
    Tcl_EvalObjv(raw, 3, raw_words, 0);
    state_->id.clear();
  }
  state_->command.reset();
  state_.reset();
}

}  // namespace tk
