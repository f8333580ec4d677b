// The part of the libcups client interface (soname libcups.so.2) that the spooler client uses.
//
// The library is loaded at run time with dlopen, so the program neither links it nor needs its
// headers to build. These declarations follow the library's own; a unit test checks them against
// its headers where they are installed. Enumerations are int-sized in the library's C ABI, so
// they are declared as int here.
#pragma once

#include <cstddef>

namespace drillpad::runtime::cups {

// Opaque objects of the library, only ever handled by pointer.
struct Http;       // http_t: a connection to a spooler or a printer
struct Ipp;        // ipp_t: an IPP request or response
struct Attribute;  // ipp_attribute_t

struct Option {  // cups_option_t
  char* name;
  char* value;
};

struct Dest {  // cups_dest_t
  char* name;
  char* instance;
  int is_default;
  int num_options;
  Option* options;
};

using PasswordCallback = const char* (*)(const char* prompt, Http* http, const char* method,
                                         const char* resource, void* user_data);

// Entry points, named as the library exports them.
struct Library {
  Dest* (*cupsGetNamedDest)(Http* http, const char* name, const char* instance);
  Dest* (*cupsGetDestWithURI)(const char* name, const char* uri);
  void (*cupsFreeDests)(int num_dests, Dest* dests);
  const char* (*cupsGetOption)(const char* name, int num_options, Option* options);
  Http* (*cupsConnectDest)(Dest* dest, unsigned flags, int msec, int* cancel, char* resource,
                           std::size_t resource_size, void* callback, void* user_data);
  const char* (*cupsServer)();
  int (*ippPort)();
  int (*cupsEncryption)();
  const char* (*cupsUser)();
  Http* (*httpConnect2)(const char* host, int port, void* address_list, int family, int encryption,
                        int blocking, int msec, int* cancel);
  void (*httpClose)(Http* http);
  int (*cupsLastError)();
  void (*cupsSetPasswordCB2)(PasswordCallback callback, void* user_data);
  Ipp* (*ippNewRequest)(int operation);
  Attribute* (*ippAddString)(Ipp* ipp, int group, int value_tag, const char* name,
                             const char* language, const char* value);
  Attribute* (*ippAddStrings)(Ipp* ipp, int group, int value_tag, const char* name, int num_values,
                              const char* language, const char* const* values);
  Attribute* (*ippAddInteger)(Ipp* ipp, int group, int value_tag, const char* name, int value);
  Attribute* (*ippAddBoolean)(Ipp* ipp, int group, const char* name, char value);
  Ipp* (*cupsDoRequest)(Http* http, Ipp* request, const char* resource);
  int (*cupsSendRequest)(Http* http, Ipp* request, const char* resource, std::size_t length);
  int (*cupsWriteRequestData)(Http* http, const char* buffer, std::size_t length);
  Ipp* (*cupsGetResponse)(Http* http, const char* resource);
  Attribute* (*ippFindAttribute)(Ipp* ipp, const char* name, int value_tag);
  int (*ippGetCount)(Attribute* attribute);
  const char* (*ippGetString)(Attribute* attribute, int element, const char** language);
  int (*ippGetInteger)(Attribute* attribute, int element);
  int (*ippGetBoolean)(Attribute* attribute, int element);
  void (*ippDelete)(Ipp* ipp);
};

// Values of the library's enumerations that the client uses.
inline constexpr int IPP_OP_CREATE_JOB = 0x0005;
inline constexpr int IPP_OP_SEND_DOCUMENT = 0x0006;
inline constexpr int IPP_OP_CANCEL_JOB = 0x0008;
inline constexpr int IPP_OP_GET_PRINTER_ATTRIBUTES = 0x000B;
inline constexpr int IPP_TAG_ZERO = 0x00;
inline constexpr int IPP_TAG_OPERATION = 0x01;
inline constexpr int IPP_TAG_INTEGER = 0x21;
inline constexpr int IPP_TAG_NAME = 0x42;
inline constexpr int IPP_TAG_KEYWORD = 0x44;
inline constexpr int IPP_TAG_URI = 0x45;
inline constexpr int IPP_TAG_MIMETYPE = 0x49;

inline constexpr int IPP_STATUS_OK = 0x0000;
inline constexpr int IPP_STATUS_ERROR_BAD_REQUEST = 0x0400;  // the first error code
inline constexpr int IPP_STATUS_ERROR_FORBIDDEN = 0x0401;
inline constexpr int IPP_STATUS_ERROR_NOT_AUTHENTICATED = 0x0402;
inline constexpr int IPP_STATUS_ERROR_NOT_AUTHORIZED = 0x0403;
inline constexpr int IPP_STATUS_ERROR_INTERNAL = 0x0500;
inline constexpr int IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED = 0x1000;

inline constexpr std::size_t LENGTH_VARIABLE = 0;  // a request body of unknown length

inline constexpr int HTTP_STATUS_CONTINUE = 100;
inline constexpr int HTTP_STATUS_UNAUTHORIZED = 401;
inline constexpr int HTTP_STATUS_FORBIDDEN = 403;
inline constexpr int HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED = 1000;

inline constexpr int IPP_PSTATE_STOPPED = 5;

inline constexpr unsigned DEST_FLAGS_DEVICE = 0x80;  // connect to the printer, not a spooler
inline constexpr int ADDRESS_FAMILY_ANY = 0;         // AF_UNSPEC

}  // namespace drillpad::runtime::cups
