// The hand-written libcups declarations against the library's own headers, where they are
// installed (Debian package libcups2-dev): the same entry points with parameters and results of
// the same kinds and sizes, the same structure layouts and the same constants. A mismatch fails
// the build of the tests.
#include "runtime/cups_api.h"

#include <gtest/gtest.h>

#if __has_include(<cups/cups.h>)
#include <cups/cups.h>
#include <sys/socket.h>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace drillpad::runtime::cups {
namespace {

// Left undefined on purpose of use: only the function pointer form below has a body, so any other
// type stops the build here instead of being compared.
template <typename Function>
struct Signature;
template <typename Result, typename... Parameters>
struct Signature<Result (*)(Parameters...)> {
  using ResultType = Result;
  using ParameterTypes = std::tuple<Parameters...>;
};

// Passed and returned alike: both void, or both pointers, or both non-pointers, of one size.
template <typename Ours, typename Theirs>
constexpr bool passed_alike() {
  // void has no size, so it must be settled before the sizeof comparison; if constexpr keeps that
  // branch from being instantiated for it. A void result matches only another void result.
  if constexpr (std::is_void_v<Ours> || std::is_void_v<Theirs>) {
    return std::is_void_v<Ours> && std::is_void_v<Theirs>;
  } else {
    // An enum and an integer of the same size count as alike, while a float and a 4-byte int do
    // not. For two pointers the pointed-to types are not compared, which lets the hand-written
    // structures stand in for the library's; their layouts are checked separately below.
    return std::is_pointer_v<Ours> == std::is_pointer_v<Theirs> &&
           std::is_floating_point_v<Ours> == std::is_floating_point_v<Theirs> &&
           sizeof(Ours) == sizeof(Theirs);
  }
}

template <typename Ours, typename Theirs, std::size_t... I>
constexpr bool parameters_alike(std::index_sequence<I...> /*unused*/) {
  return (passed_alike<std::tuple_element_t<I, typename Signature<Ours>::ParameterTypes>,
                       std::tuple_element_t<I, typename Signature<Theirs>::ParameterTypes>>() &&
          ...);
}

template <typename Ours, typename Theirs>
constexpr bool called_alike() {
  constexpr std::size_t count = std::tuple_size_v<typename Signature<Ours>::ParameterTypes>;
  // The counts must agree before the parameters are paired. With three parameters against two,
  // index 2 would lie outside the shorter tuple and tuple_element_t would fail to compile; the
  // discarded branch yields a plain false instead, and the assertion can name the entry point.
  if constexpr (count != std::tuple_size_v<typename Signature<Theirs>::ParameterTypes>) {
    return false;
  } else {
    return passed_alike<typename Signature<Ours>::ResultType,
                        typename Signature<Theirs>::ResultType>() &&
           parameters_alike<Ours, Theirs>(std::make_index_sequence<count>{});
  }
}

// Compares the type of the Library member with the type of the library function of the same name.
// The operands of decltype are not evaluated, so these checks call nothing and need no Library
// object. The name appears in the message of a failed assertion.
#define DRILLPAD_CHECK_ENTRY(name) \
  static_assert(called_alike<decltype(Library::name), decltype(&::name)>(), #name)

DRILLPAD_CHECK_ENTRY(cupsGetNamedDest);
DRILLPAD_CHECK_ENTRY(cupsGetDestWithURI);
DRILLPAD_CHECK_ENTRY(cupsFreeDests);
DRILLPAD_CHECK_ENTRY(cupsGetOption);
DRILLPAD_CHECK_ENTRY(cupsConnectDest);
DRILLPAD_CHECK_ENTRY(cupsServer);
DRILLPAD_CHECK_ENTRY(ippPort);
DRILLPAD_CHECK_ENTRY(cupsEncryption);
DRILLPAD_CHECK_ENTRY(cupsUser);
DRILLPAD_CHECK_ENTRY(httpConnect2);
DRILLPAD_CHECK_ENTRY(httpClose);
DRILLPAD_CHECK_ENTRY(cupsLastError);
DRILLPAD_CHECK_ENTRY(cupsSetPasswordCB2);
DRILLPAD_CHECK_ENTRY(ippNewRequest);
DRILLPAD_CHECK_ENTRY(ippAddString);
DRILLPAD_CHECK_ENTRY(ippAddStrings);
DRILLPAD_CHECK_ENTRY(ippAddInteger);
DRILLPAD_CHECK_ENTRY(ippAddBoolean);
DRILLPAD_CHECK_ENTRY(cupsDoRequest);
DRILLPAD_CHECK_ENTRY(cupsSendRequest);
DRILLPAD_CHECK_ENTRY(cupsWriteRequestData);
DRILLPAD_CHECK_ENTRY(cupsGetResponse);
DRILLPAD_CHECK_ENTRY(ippFindAttribute);
DRILLPAD_CHECK_ENTRY(ippGetCount);
DRILLPAD_CHECK_ENTRY(ippGetString);
DRILLPAD_CHECK_ENTRY(ippGetInteger);
DRILLPAD_CHECK_ENTRY(ippGetBoolean);
DRILLPAD_CHECK_ENTRY(ippDelete);
#undef DRILLPAD_CHECK_ENTRY

// Here the call goes the other way, from the library into a function of ours, so the callback type
// has to agree just as the entry points do.
static_assert(called_alike<PasswordCallback, cups_password_cb2_t>());

// Size alone is not enough: swapping two pointer members such as name and value would leave it
// unchanged, so the offsets are compared as well. The size still matters because it sets the step
// from one array element to the next.
static_assert(sizeof(Option) == sizeof(cups_option_t));
static_assert(offsetof(Option, name) == offsetof(cups_option_t, name));
static_assert(offsetof(Option, value) == offsetof(cups_option_t, value));
static_assert(sizeof(Dest) == sizeof(cups_dest_t));
static_assert(offsetof(Dest, name) == offsetof(cups_dest_t, name));
static_assert(offsetof(Dest, instance) == offsetof(cups_dest_t, instance));
static_assert(offsetof(Dest, is_default) == offsetof(cups_dest_t, is_default));
static_assert(offsetof(Dest, num_options) == offsetof(cups_dest_t, num_options));
static_assert(offsetof(Dest, options) == offsetof(cups_dest_t, options));

// The leading :: picks the library's constant. Without it both sides would name the constant of
// this namespace, and the assertion would hold whatever its value.
static_assert(IPP_OP_CREATE_JOB == ::IPP_OP_CREATE_JOB);
static_assert(IPP_OP_SEND_DOCUMENT == ::IPP_OP_SEND_DOCUMENT);
static_assert(IPP_OP_CANCEL_JOB == ::IPP_OP_CANCEL_JOB);
static_assert(IPP_OP_GET_PRINTER_ATTRIBUTES == ::IPP_OP_GET_PRINTER_ATTRIBUTES);
static_assert(IPP_TAG_ZERO == ::IPP_TAG_ZERO);
static_assert(IPP_TAG_OPERATION == ::IPP_TAG_OPERATION);
static_assert(IPP_TAG_INTEGER == ::IPP_TAG_INTEGER);
static_assert(IPP_TAG_NAME == ::IPP_TAG_NAME);
static_assert(IPP_TAG_KEYWORD == ::IPP_TAG_KEYWORD);
static_assert(IPP_TAG_URI == ::IPP_TAG_URI);
static_assert(IPP_TAG_MIMETYPE == ::IPP_TAG_MIMETYPE);
static_assert(IPP_STATUS_OK == ::IPP_STATUS_OK);
static_assert(IPP_STATUS_ERROR_BAD_REQUEST == ::IPP_STATUS_ERROR_BAD_REQUEST);
static_assert(IPP_STATUS_ERROR_FORBIDDEN == ::IPP_STATUS_ERROR_FORBIDDEN);
static_assert(IPP_STATUS_ERROR_NOT_AUTHENTICATED == ::IPP_STATUS_ERROR_NOT_AUTHENTICATED);
static_assert(IPP_STATUS_ERROR_NOT_AUTHORIZED == ::IPP_STATUS_ERROR_NOT_AUTHORIZED);
static_assert(IPP_STATUS_ERROR_INTERNAL == ::IPP_STATUS_ERROR_INTERNAL);
static_assert(IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ==
              ::IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED);
static_assert(HTTP_STATUS_CONTINUE == ::HTTP_STATUS_CONTINUE);
static_assert(HTTP_STATUS_UNAUTHORIZED == ::HTTP_STATUS_UNAUTHORIZED);
static_assert(HTTP_STATUS_FORBIDDEN == ::HTTP_STATUS_FORBIDDEN);
static_assert(HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED == ::HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED);
static_assert(IPP_PSTATE_STOPPED == ::IPP_PSTATE_STOPPED);
static_assert(DEST_FLAGS_DEVICE == CUPS_DEST_FLAGS_DEVICE);
// Converting the library's value to size_t first keeps its own signedness out of the comparison.
static_assert(LENGTH_VARIABLE == static_cast<std::size_t>(CUPS_LENGTH_VARIABLE));
static_assert(ADDRESS_FAMILY_ANY == AF_UNSPEC);

}  // namespace
}  // namespace drillpad::runtime::cups

#else

// Built only where the header is absent. The skipped test makes the missing check visible in the
// test report; with the header present, everything is decided at compile time and this file
// registers no test.
TEST(CupsDeclarations, AreCheckedAgainstTheLibraryHeaders) {
  GTEST_SKIP() << "libcups2-dev is not installed: the libcups declarations are not checked";
}

#endif
