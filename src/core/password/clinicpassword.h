#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace darvel::password {

// The clinic password: an Argon2id hash (libsodium's crypto_pwhash_str, interactive limits)
// in table Password of the settings database, never the password itself. A clinic that
// sets none sees no password anywhere. The idle lock's minutes live beside it.

// A password's bytes as hashed: Unicode NFKC, so that a letter typed in another of its
// encoded forms (a presentation form, a decomposed sequence) is the same password.
QByteArray passwordBytes(const QString& password);

// A fresh hash of the password, or nothing when libsodium cannot make one (out of memory).
std::optional<QString> hashPassword(const QString& password, QString* error = nullptr);
bool verifyHash(const QString& hash, const QString& password);

bool isPasswordSet();
// Stores the hash of a new password; an empty password is refused.
bool setPassword(const QString& password, QString* error);
// Forgets the password; the idle minutes stay.
bool removePassword(QString* error);

constexpr int defaultIdleMinutes = 10;
// 0 turns the idle lock off.
int idleMinutes();
bool setIdleMinutes(int minutes, QString* error);

// One answer to the password question. Three wrong answers in a row make every further
// answer wait: the wait is kept in the settings database, so ending the program does not
// shorten it, and measured on a steady clock as well while the program runs, so putting the
// computer's clock forward does not shorten it either.
constexpr int triesBeforeWait = 3;
constexpr int waitSeconds = 30;
enum class Attempt { Right, Wrong, Waiting };
Attempt tryPassword(const QString& password);
// Seconds left before the next answer is looked at; 0 when one may be given now.
int secondsToWait();

namespace testing {
// Replaces the clock the wait is measured with (seconds since the epoch).
void setClock(std::function<qint64()> now);
// Replaces the steady clock (milliseconds from any start) and forgets the waits it measured.
void setSteadyClock(std::function<qint64()> milliseconds);
} // namespace testing

} // namespace darvel::password
