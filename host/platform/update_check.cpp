/*
 * Turns a fetched feed and its signature into one verdict, and that verdict into a sentence. Fetch
 * failures are mapped first, the feed's before the signature's. The signature is then checked over
 * the raw bytes, and only after that is the XML parsed and its newest release compared with the
 * running program.
 */
#include "platform/update_check.h"

#include "platform/feed_signature.h"

namespace ostrel::platform {

namespace {

UpdateProblem feedProblem(FetchProblem problem) {
  switch (problem) {
    case FetchProblem::insecure: return UpdateProblem::insecure;
    case FetchProblem::unreachable: return UpdateProblem::unreachable;
    case FetchProblem::status:
    case FetchProblem::tooLarge: break;
  }
  return UpdateProblem::unreadable;
}

// An error status for the signature counts as an unsigned feed, while for the feed itself it
// counts as unreadable. An oversized signature ends as badSignature.
UpdateProblem signatureProblem(FetchProblem problem) {
  switch (problem) {
    case FetchProblem::insecure: return UpdateProblem::insecure;
    case FetchProblem::unreachable: return UpdateProblem::unreachable;
    case FetchProblem::status: return UpdateProblem::notSigned;
    case FetchProblem::tooLarge: break;
  }
  return UpdateProblem::badSignature;
}

QString problemText(UpdateProblem problem) {
  switch (problem) {
    // A full sentence, since checkText shows this one alone; the others continue its "Couldn't
    // check for updates: " prefix.
    case UpdateProblem::noAddress: return QStringLiteral("No update address is set: add one in Settings ▸ General.");
    case UpdateProblem::insecure: return QStringLiteral("the update address is not an https address.");
    case UpdateProblem::unreachable: return QStringLiteral("the server could not be reached.");
    case UpdateProblem::notSigned: return QStringLiteral("the feed is not signed.");
    case UpdateProblem::badSignature: return QStringLiteral("the signature does not match.");
    case UpdateProblem::unreadable: return QStringLiteral("the feed could not be read.");
    case UpdateProblem::otherChannel: return QStringLiteral("the feed is for another channel.");
  }
  return {};
}

}  // namespace

UpdateCheck judgeFeed(const FetchResult& feed, const FetchResult& signature, QByteArrayView publicKey,
                      const UpdateIdentity& running) {
  if (const FetchProblem* problem = std::get_if<FetchProblem>(&feed)) return {feedProblem(*problem), {}};
  if (const FetchProblem* problem = std::get_if<FetchProblem>(&signature)) return {signatureProblem(*problem), {}};
  // Both fetch problems are ruled out by now, so neither std::get below can throw.
  const QByteArray& bytes = std::get<QByteArray>(feed);
  if (!signatureMatches(bytes, std::get<QByteArray>(signature), publicKey)) return {UpdateProblem::badSignature, {}};
  const auto releases = readReleases(bytes, running.channel);
  if (const FeedReadError* error = std::get_if<FeedReadError>(&releases)) {
    return {*error == FeedReadError::otherChannel ? UpdateProblem::otherChannel : UpdateProblem::unreadable, {}};
  }
  // An empty feed gives no newest release and so ends as up to date. For a running 1.2.0 build
  // 120, 1.2.0 build 121 is newer, and 1.2.0 build 120 is not.
  const std::optional<FeedRelease> newest = newestRelease(std::get<std::vector<FeedRelease>>(releases));
  // A build without a number is older than any numbered build of its version.
  if (newest && newest->isNewerThan(QVersionNumber::fromString(running.version), running.build.toLongLong())) {
    return {{}, newest};
  }
  return {};
}

QString checkText(const UpdateCheck& check, const UpdateIdentity& running) {
  if (check.problem == UpdateProblem::noAddress) return problemText(*check.problem);
  if (check.problem) return QStringLiteral("Couldn't check for updates: ") + problemText(*check.problem);
  if (check.newer) {
    // The multi-argument arg() fills the placeholders in one pass, so a "%1" inside a name or
    // version is not replaced in turn.
    return QStringLiteral("%1 %2 is available (you have %3). Install it with the package manager you installed %4 with.")
        .arg(running.appName, check.newer->version.toString(), running.version, running.shortName);
  }
  return QStringLiteral("You're up to date: %1 %2 (%3) is the newest release on the %4 channel.")
      .arg(running.appName, running.version, running.build.isEmpty() ? QStringLiteral("—") : running.build,
           running.channelTitle);
}

}  // namespace ostrel::platform
