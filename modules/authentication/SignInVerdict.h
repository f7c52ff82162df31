#pragma once

#include <QString>

// What a sign-in request learned from the service, decided in one place for
// every sign-in and look-up of the sign-in module, the own service's and the
// video site's alike. Only the service's explicit refusal signs an account
// out; an attempt that got no verdict keeps every stored credential and
// records that there is no connection.
namespace SignInVerdict
{
enum Verdict_t
{
    Accepted, // the service took the credentials
    Refused,  // the service judged and refused them
    NoVerdict // the credentials were not judged
};

// Whether an HTTP status is the service's own judgement of a request: 200
// to 499 except the redirects, 408 (request time-out) and 429 (too many
// requests). No status (connection refused, host not found, connection
// closed, time-out), a redirect (what a captive portal sends), a time-out or
// rate limit, and a server failure (5xx) are none: the service may never
// have seen the request, or did not judge it.
bool isJudgement(int httpStatus);

// The own service's answer to a login: 200 accepts, another judgement
// refuses, anything else (0: no status) gives no verdict.
Verdict_t ofLoginStatus(int httpStatus);

// A video client's answer to a sign-in. answered: the client reported
// before the wait ended; httpStatus: the status of the site's answer (0:
// none came, or the client does not tell); error: the text of its last
// error signal (empty when none); signedIn: the client holds a sign-in
// afterwards.
// With a status: every judgement but a success refuses; a success signs in
// with a token, refuses with an error line of the site and gives no verdict
// without either (an empty body, a page that is not the site's); any other
// status gives none. Without a status a network-layer error gives none.
Verdict_t ofServiceAnswer(bool answered, int httpStatus, const QString& error, bool signedIn);

// Records the program's connection state: a verdict shows a connection,
// no verdict shows none.
void record(Verdict_t verdict);
// The same for a request of the sign-in forms: whether it got the service's
// judgement (see isJudgement).
void recordAnswered(bool answered);
} // namespace SignInVerdict
