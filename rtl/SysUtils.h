// Exceptions and small text helpers shared by every layer of the program.
#pragma once

#include <exception>
#include <string>

// Base of every exception the program and its platform layer raise. The
// message is UTF-8 text; the raise address is the code address of the raiser,
// which the start-up error box reports as an offset into its module.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    ~Exception() override;

    const std::string& Message() const { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const void* RaiseAddress() const { return raiseAddress_; }
    // The class name as the user reads it in the start-up error box.
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    const void* raiseAddress_;
};

// The silent exception: the application shows nothing for it.
class EAbort : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EAbort"; }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EConvertError"; }
};

// Raises EAbort with the usual text.
[[noreturn]] void Abort();

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(const std::string& text);
// The first `count` characters of a UTF-8 text.
std::string Utf8Left(const std::string& text, std::size_t count);
