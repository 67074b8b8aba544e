// Descriptions of curl's exit codes, worded as libcurl documents them, as entries 2000 + code.
#include "dashboard/engine/RunTask.h"

namespace {

// One row of the lookup table. The text points at a string literal, which lives as long as the
// program, so a row owns nothing and the table can be built at compile time.
struct Entry {
  int code;
  const char16_t* text;
};

// The table has gaps, so a code is not its position: code 5 stands fourth, at index 3, because 4
// has no row. Codes 10, 12, 16, 20, 24, 29, 32, 40, 44, 46, 50 and 57 are left out too, and so is
// everything above 84. The rows rise by code, but the search does not depend on that, so a new row
// may go anywhere as long as its code is not there already.
constexpr Entry kEntries[] = {
    {1, u"Unsupported protocol. This build of curl has no support for this protocol."},
    {2, u"Failed to initialize."},
    {3, u"The URL was not properly formatted."},
    {5, u"Couldn't resolve proxy. The given proxy host could not be resolved."},
    {6, u"Couldn't resolve host. The given remote host was not resolved."},
    {7, u"Failed to connect to host."},
    {8, u"Weird server reply. The server sent data curl couldn't parse."},
    {9, u"FTP access denied. The server denied login or denied access to the particular resource or directory you wanted to reach."},
    {11, u"FTP weird PASS reply. Curl couldn't parse the reply sent to the PASS request."},
    {13, u"FTP weird PASV reply, Curl couldn't parse the reply sent to the PASV request."},
    {14, u"FTP weird 227 format. Curl couldn't parse the 227-line the server sent."},
    {15, u"FTP can't get host. Couldn't resolve the host IP we got in the 227-line."},
    {17, u"FTP couldn't set binary. Couldn't change transfer method to binary."},
    {18, u"Partial file. Only a part of the file was transferred."},
    {19, u"FTP couldn't download/access the given file, the RETR (or similar) command failed."},
    {21, u"FTP quote error. A quote command returned error from the server."},
    {22, u"HTTP page not retrieved. The requested url was not found or returned another error."},
    {23, u"Write error. Curl couldn't write data to a local filesystem or similar."},
    {25, u"FTP couldn't STOR file. The server denied the STOR operation, used for FTP uploading."},
    {26, u"Read error. Various reading problems."},
    {27, u"Out of memory. A memory allocation request failed."},
    {28, u"Operation timeout. The specified time-out period was reached according to the conditions."},
    {30, u"FTP PORT failed. The PORT command failed."},
    {31, u"FTP couldn't use REST. The REST command failed."},
    {33, u"HTTP range error. The range \"command\" didn't work."},
    {34, u"HTTP post error. Internal post-request generation error."},
    {35, u"SSL connect error. The SSL handshaking failed."},
    {36, u"FTP bad download resume. Couldn't continue an earlier aborted download."},
    {37, u"FILE couldn't read file. Failed to open the file. Permissions?"},
    {38, u"LDAP cannot bind. LDAP bind operation failed."},
    {39, u"LDAP search failed."},
    {41, u"Function not found. A required LDAP function was not found."},
    {42, u"Aborted by callback. An application told curl to abort the operation."},
    {43, u"Internal error. A function was called with a bad parameter."},
    {45, u"Interface error. A specified outgoing interface could not be used."},
    {47, u"Too many redirects. When following redirects, curl hit the maximum amount."},
    {48, u"Unknown option specified to libcurl."},
    {49, u"Malformed telnet option."},
    {51, u"The peer's SSL certificate or SSH MD5 fingerprint was not OK."},
    {52, u"The server didn't reply anything, which here is considered an error."},
    {53, u"SSL crypto engine not found."},
    {54, u"Cannot set SSL crypto engine as default."},
    {55, u"Failed sending network data."},
    {56, u"Failure in receiving network data."},
    {58, u"Problem with the local certificate."},
    {59, u"Couldn't use specified SSL cipher."},
    {60, u"Peer certificate cannot be authenticated with known CA certificates."},
    {61, u"Unrecognized transfer encoding."},
    {62, u"Invalid LDAP URL."},
    {63, u"Maximum file size exceeded."},
    {64, u"Requested FTP SSL level failed."},
    {65, u"Sending the data requires a rewind that failed."},
    {66, u"Failed to initialise SSL Engine."},
    {67, u"The remote server denied Pelmaris to login"},
    {68, u"File not found on TFTP server."},
    {69, u"Permission problem on TFTP server."},
    {70, u"Out of disk space on TFTP server."},
    {71, u"Illegal TFTP operation."},
    {72, u"Unknown TFTP transfer ID."},
    {73, u"File already exists (TFTP)."},
    {74, u"No such user (TFTP)."},
    {75, u"Character conversion failed."},
    {76, u"Character conversion functions required."},
    {77, u"Problem with reading the SSL CA cert (path? access rights?)."},
    {78, u"The resource referenced in the URL does not exist."},
    {79, u"An unspecified error occurred during the SSH session."},
    {80, u"Failed to shut down the SSL connection."},
    {81, u"Socket is not ready for send/recv, wait till it's ready and try again."},
    {82, u"Could not load CRL file, missing or wrong format."},
    {83, u"Issuer check failed."},
    {84, u"The FTP PRET command failed."},
};

}  // namespace

// Searches the rows from the top and needs no check of the code beforehand: 28 gives the timeout
// text, while 0, 4, 85 or a negative value runs through the whole table to the fallback. As 0,
// curl's code for success, has no row, the text cannot tell whether a run went well; only the code
// can.
CString CurlExitText(int code) {
  for (const auto& entry : kEntries) {
    // The first match ends the search, so a second row with the same code would never be reached.
    // The literal becomes a CString on return, so the caller holds no pointer into the table.
    if (entry.code == code) return entry.text;
  }
  // A code without a row still gets a text that is not empty, so a message built from it does not
  // end in nothing.
  return u"Unknown error";
}
