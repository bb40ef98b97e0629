// The UI model. The kit's code writes it; a renderer shows it and reports
// presses and typing back. Every value is owned here, so the same model runs
// headless in tests and in `kit85 script`.
//
// Text is one byte a character (Latin-1), as everywhere in the kit; a
// renderer converts at its edge.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Ui;

struct Font {
  std::string name;
};

class Element {
 public:
  enum class Kind : uint8_t { Object, Label, Image, Slider, Input, Button };

  Element(Ui& ui, std::string id, Kind kind) : ui_(&ui), id_(std::move(id)), kind_(kind) {}
  virtual ~Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const std::string& id() const { return id_; }
  Kind kind() const { return kind_; }

  bool active() const { return active_; }
  void SetActive(bool on) {
    if (active_ != on) {
      active_ = on;
      Touch();
    }
  }

  // Set when the element changed since the renderer last took the changes.
  bool pending() const { return pending_; }

 protected:
  void Touch() {
    if (!pending_) MarkPending();
  }

 private:
  void MarkPending();
  friend class Ui;
  Ui* ui_;
  std::string id_;
  Kind kind_;
  bool active_ = true;
  bool pending_ = false;
};

class Label : public Element {
 public:
  Label(Ui& ui, std::string id) : Element(ui, std::move(id), Kind::Label) {}

  const std::string& text() const {
    Settle();
    return text_;
  }
  // The label changes (and the renderer hears of it) only when the text
  // differs.
  void SetText(std::string_view t);
  // SetText of a text the writer knows to differ from the label's (it
  // remembers what it wrote last and no one else writes the label).
  void SetChangedText(std::string_view t);
  // For a label that only grows at its end or loses lines at its front
  // (the trace console): a renderer can follow it with these counters.
  void Append(std::string_view t) {
    text_.append(t);
    Touch();
  }
  // The bytes erased from the front leave the string together, when it is
  // read or once they are as many as the rest: a console that loses a line
  // at its front for each it gains at its end does not move all its text
  // a line (a WebAssembly memmove moves overlapping bytes one by one).
  void EraseFront(std::size_t n) {
    n = std::min(n, text_.size() - start_);
    start_ += n;
    erasedFront_ += n;
    if (start_ >= text_.size() - start_) Settle();
    Touch();
  }
  // The first n bytes of the text, read without settling an erase.
  std::string_view Front(std::size_t n) const { return std::string_view(text_).substr(start_, n); }
  void Clear() {
    Settle();
    if (!text_.empty()) {
      erasedFront_ += text_.size();
      text_.clear();
      ++clears_;
      Touch();
    }
  }
  // Bytes removed from the front since the label was made, and the number
  // of clears: a renderer that kept (erasedFront, size) knows what is new.
  uint64_t erasedFront() const { return erasedFront_; }
  uint64_t clears() const { return clears_; }

  const Font* font() const { return font_; }
  void SetFont(const Font* f) {
    if (font_ != f) {
      font_ = f;
      Touch();
    }
  }

 private:
  void Settle() const {
    if (start_ == 0) return;
    text_.erase(0, start_);
    start_ = 0;
  }
  // A label's text is a few characters nearly always (a digit, a register,
  // the flags): those are compared here, not through a call of memcmp.
  static bool SameChars(const char* a, const char* b, std::size_t n) {
    if (n > 8) return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  static void CopyChars(char* to, const char* from, std::size_t n) {
    if (n > 8) {
      std::memcpy(to, from, n);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }

  mutable std::string text_;
  mutable std::size_t start_ = 0;  // bytes at the front already erased
  const Font* font_ = nullptr;
  uint64_t erasedFront_ = 0;
  uint64_t clears_ = 0;
};

class Image : public Element {
 public:
  Image(Ui& ui, std::string id) : Element(ui, std::move(id), Kind::Image) {}
  const std::string& picture() const { return picture_; }
  void SetPicture(std::string_view p) {
    if (picture_ != p) {
      picture_.assign(p);
      Touch();
    }
  }

 private:
  std::string picture_;
};

class Slider : public Element {
 public:
  Slider(Ui& ui, std::string id) : Element(ui, std::move(id), Kind::Slider) {}
  float value() const { return value_; }
  void SetValue(float v) {
    if (value_ != v) {
      value_ = v;
      Touch();
    }
  }

 private:
  float value_ = 0;
};

// A text field. SetText is a write by the kit and runs no handler; Type is
// the user's typing and runs the change handler after the text is set.
class InputField : public Element {
 public:
  InputField(Ui& ui, std::string id) : Element(ui, std::move(id), Kind::Input) {}
  const std::string& text() const { return text_; }
  void SetText(std::string_view t) {
    if (text_ != t) {
      text_.assign(t);
      Touch();
    }
  }
  void Type(std::string_view t) {
    SetText(t);
    if (onChange_) onChange_();
  }
  void OnChange(std::function<void()> f) { onChange_ = std::move(f); }

 private:
  std::string text_;
  std::function<void()> onChange_;
};

class Button : public Element {
 public:
  Button(Ui& ui, std::string id) : Element(ui, std::move(id), Kind::Button) {}
  void OnPress(std::function<void()> f) { onPress_ = std::move(f); }
  void Press() {
    if (onPress_) onPress_();
  }

 private:
  std::function<void()> onPress_;
};

class Ui {
 public:
  Ui() = default;
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // Each getter makes the element on first use; an id names one element of
  // one kind.
  Element& Object(const std::string& id) { return Get<Element>(id, Element::Kind::Object); }
  engine::Label& Label(const std::string& id) { return Get<engine::Label>(id, Element::Kind::Label); }
  engine::Image& Image(const std::string& id) { return Get<engine::Image>(id, Element::Kind::Image); }
  engine::Slider& Slider(const std::string& id) { return Get<engine::Slider>(id, Element::Kind::Slider); }
  InputField& Input(const std::string& id) { return Get<InputField>(id, Element::Kind::Input); }
  engine::Button& Button(const std::string& id) { return Get<engine::Button>(id, Element::Kind::Button); }

  Element* Find(const std::string& id) const;
  const Font* GetFont(const std::string& name);

  // Presses the button with this id; false when there is none.
  bool Press(const std::string& id);

  // The elements changed since the last call, each once.
  std::vector<Element*> TakeChanges();
  // All elements, in the order they were made.
  const std::vector<Element*>& elements() const { return order_; }

  // Drops every element (a scene switch); fonts stay.
  void ClearElements();

 private:
  friend class Element;
  template <typename T>
  T& Get(const std::string& id, Element::Kind kind);
  void MarkPending(Element* e) { changed_.push_back(e); }

  std::map<std::string, std::unique_ptr<Element>> byId_;
  std::vector<Element*> order_;
  std::vector<Element*> changed_;
  std::map<std::string, std::unique_ptr<Font>> fonts_;
};

}  // namespace engine
