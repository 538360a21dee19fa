// Test helper: a strict JSON reader (RFC 8259) of our own, so that the tests and the fuzzer can
// both check that a report is valid JSON and read its fields. Header only, standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace json_reader {

// Value holds a vector of Member and Member holds a Value, so one must be declared first. A vector
// member may have an incomplete element type, but at() and has() look into the elements and are
// therefore defined after Member.
struct Member;

// One JSON value of any kind. Only the field that belongs to kind is filled and the others keep
// their defaults, so check kind before reading one.
struct Value {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::string number;  // the number's text as written
  std::string string;  // decoded to UTF-8
  std::vector<Value> items;
  std::vector<Member> members;  // in the order written

  // The member named `name`; throws when there is none, so a missing field fails the test.
  [[nodiscard]] const Value& at(std::string_view name) const;
  [[nodiscard]] bool has(std::string_view name) const;
  // std::stoll stops at the first character that is not a digit, so 12.5 reads as 12. For a value
  // that is not a number the text is empty and it throws std::invalid_argument.
  [[nodiscard]] std::int64_t integer() const { return std::stoll(number); }
};

struct Member {
  std::string first;  // the name
  Value second;
};

// With a repeated name the first one is returned. The reference points into this value and ends
// with it.
inline const Value& Value::at(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return value;
  }
  throw std::runtime_error("no member " + std::string(name));
}

// For fields that may be absent. A member whose value is null counts as present.
inline bool Value::has(std::string_view name) const {
  for (const auto& member : members) {
    if (member.first == name) return true;
  }
  return false;
}

// A recursive descent reader with one cursor, at_, that moves forward only. The read functions
// start at the first byte of their item and leave the cursor just after it. Errors are thrown by
// fail() and caught in read_document alone. The text is viewed, not copied, so it must outlive the
// reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The whole text as one value; `error` says where it is not JSON (empty when it is).
  Value read_document(std::string& error) {
    Value value;
    try {
      skip_blanks();
      // Assigned only when the whole value was read; after an error inside it the caller gets a
      // null value.
      value = read_value(0);
      skip_blanks();
      // For "1 2" the cursor stands at 2 after the blanks, which is an error at byte 2. The value
      // 1 is still returned, so look at the error first.
      if (at_ != text_.size()) fail("text after the value");
    } catch (const std::runtime_error& problem) {
      error = problem.what();
    }
    return value;
  }

 private:
  // The outermost value has depth 0, so depth 64 is the last one accepted. The limit keeps deeply
  // nested input from using up the stack.
  static constexpr int kMaxDepth = 64;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(what + " at byte " + std::to_string(at_));
  }
  // At the end of the text this gives a zero byte, which fits no JSON token, so callers run into
  // their normal error path without a test of their own.
  [[nodiscard]] char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void expect(char c) {
    if (peek() != c || at_ >= text_.size()) fail(std::string("expected '") + c + "'");
    ++at_;
  }
  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  void expect_word(std::string_view word) {
    // Near the end substr returns fewer characters, so a cut-off word such as "nul" compares
    // unequal.
    if (text_.substr(at_, word.size()) != word) fail("bad literal");
    at_ += word.size();
  }

  Value read_value(int depth) {
    if (depth > kMaxDepth) fail("too deep");
    Value value;
    // The first byte decides the kind and is not consumed here. Whatever starts no other kind goes
    // to read_number, so an empty text fails with "bad number at byte 0".
    switch (peek()) {
      case '{':
        value.kind = Value::Kind::object;
        read_object(value, depth);
        break;
      case '[':
        value.kind = Value::Kind::array;
        read_array(value, depth);
        break;
      case '"':
        value.kind = Value::Kind::string;
        value.string = read_string();
        break;
      case 't':
        expect_word("true");
        value.kind = Value::Kind::boolean;
        value.boolean = true;
        break;
      case 'f':
        expect_word("false");
        value.kind = Value::Kind::boolean;
        break;
      case 'n':
        expect_word("null");
        break;
      default:
        value.kind = Value::Kind::number;
        value.number = read_number();
    }
    return value;
  }

  void read_object(Value& value, int depth) {
    expect('{');
    skip_blanks();
    // The only place where a brace may close without a member before it. After a comma the loop
    // wants a name again, so {"a":1,} fails at byte 7.
    if (peek() == '}') {
      ++at_;
      return;
    }
    for (;;) {
      skip_blanks();
      std::string key = read_string();
      skip_blanks();
      expect(':');
      skip_blanks();
      // Repeated names are all kept, in order.
      value.members.push_back(Member{std::move(key), read_value(depth + 1)});
      skip_blanks();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      expect('}');
      return;
    }
  }

  void read_array(Value& value, int depth) {
    expect('[');
    skip_blanks();
    if (peek() == ']') {
      ++at_;
      return;
    }
    for (;;) {
      skip_blanks();
      // After a comma a value must follow: in [1,] the bracket reaches read_number and fails at
      // byte 3.
      value.items.push_back(read_value(depth + 1));
      skip_blanks();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      expect(']');
      return;
    }
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Checks the grammar and returns the text unchanged, so no digits are lost to rounding.
  std::string read_number() {
    const std::size_t start = at_;
    if (peek() == '-') ++at_;
    // A leading zero ends the whole part. In 01 the 1 is left over, and the caller rejects it as
    // text after the value.
    if (peek() == '0') {
      ++at_;
    } else if (is_digit(peek())) {
      while (is_digit(peek())) ++at_;
    } else {
      fail("bad number");
    }
    if (peek() == '.') {
      ++at_;
      if (!is_digit(peek())) fail("bad fraction");
      while (is_digit(peek())) ++at_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!is_digit(peek())) fail("bad exponent");
      while (is_digit(peek())) ++at_;
    }
    return std::string(text_.substr(start, at_ - start));
  }

  // The caller has already joined or rejected surrogates. 0x20AC takes the third branch: 0xE0 | 2,
  // 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
  static void put_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::uint32_t read_hex4() {
    std::uint32_t code = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = peek();
      // The cursor moves before the digit is checked, so an error is reported one byte after the
      // bad character.
      ++at_;
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        fail("bad \\u escape");
      }
    }
    return code;
  }

  // The length of the well-formed UTF-8 sequence at the cursor, or 0.
  [[nodiscard]] std::size_t utf8_length() const {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // of the text has length 0.
    const auto byte = [&](std::size_t k) {
      return at_ + k < text_.size() ? static_cast<unsigned char>(text_[at_ + k]) : 0u;
    };
    const unsigned lead = byte(0);
    auto tail = [&](std::size_t k, unsigned low, unsigned high) {
      return byte(k) >= low && byte(k) <= high;
    };
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms and are left out. The narrower second-byte ranges
    // below do the same for E0 and F0, shut out surrogates after ED, and stop at 10FFFF after F4.
    if (lead >= 0xC2 && lead <= 0xDF) return tail(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned high = lead == 0xED ? 0x9F : 0xBF;
      return tail(1, low, high) && tail(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
      return tail(1, low, high) && tail(2, 0x80, 0xBF) && tail(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  // Returns the string without quotes, its escapes decoded and other characters copied as they
  // are.
  std::string read_string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail("unterminated string");
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) fail("control character in a string");
      if (c == '\\') {
        ++at_;
        const char escaped = peek();
        ++at_;
        switch (escaped) {
          case '"':
          case '\\':
          case '/':
            out += escaped;
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            std::uint32_t code = read_hex4();
            if (code >= 0xD800 && code <= 0xDBFF) {
              expect('\\');
              expect('u');
              const std::uint32_t low = read_hex4();
              if (low < 0xDC00 || low > 0xDFFF) fail("lone high surrogate");
              // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
              // 0x1F600.
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
              fail("lone low surrogate");
            }
            put_utf8(out, code);
            break;
          }
          default:
            fail("bad escape");
        }
        continue;
      }
      const std::size_t length = utf8_length();
      if (length == 0) fail("not UTF-8");
      out.append(text_.substr(at_, length));
      at_ += length;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The text as one JSON value; `error` is empty exactly when it is valid JSON.
inline Value read_json(std::string_view text, std::string& error) {
  // read_document sets the error only on failure, so a message from an earlier call has to go
  // first.
  error.clear();
  return Reader(text).read_document(error);
}

}  // namespace json_reader
