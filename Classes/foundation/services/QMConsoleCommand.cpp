/*
 * Connects handlers that take split arguments to the kit's console, which delivers a socket and
 * raw text. The callback made by addToConsole splits and trims the text, runs the handler and
 * sends its reply through formatReply. The moveto command is registered this way, once.
 */
#include "foundation/services/QMConsoleCommand.h"

#include <cstring>

#include "foundation/QMUtils.h"
#include "foundation/utils/QMUtilsNode.h"
#include "kit/Console.h"
#include "kit/Director.h"
#include "kit/Scene.h"

namespace {
// The longest UTF-8 sequence has three bytes after its lead byte.
constexpr size_t kMaxContinuationBytes = 3;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
}  // namespace

QMConsoleCommand* QMConsoleCommand::getInstance() {
  // Never deleted, so the pointer captured by the registered command stays valid.
  static QMConsoleCommand* instance = new QMConsoleCommand();
  return instance;
}

void QMConsoleCommand::addEssentialCommands() {
  if (registered) return;
  addToConsole({"moveto", "move target node [childname:childname:...] [x] [y]",
                [this](const std::vector<std::string>& args) { return moveTo(args); }},
               "", kReplyBufferSize);
  registered = true;
}

std::string QMConsoleCommand::moveTo(const std::vector<std::string>& args) {
  if (args.size() < 3) return "invalid args";
  kit::Node* node = qm_getWidgetChildByName(kit::Director::getInstance()->getRunningScene(), qm_split(args[0], ':'));
  if (node) node->setPosition(kit::Vec2(qm_stofr(args[1], 0), qm_stofr(args[2], 0)));
  return "";
}

void QMConsoleCommand::addToConsole(const Command& command, const std::string& suffix, size_t bufferSize) {
  // Copied into the callback, because the command passed in may be a temporary, as in
  // addEssentialCommands. An empty handler replies with the suffix alone.
  auto handler = command.handler;
  kit::Console::getInstance()->addCommand(
      {command.name, command.help, [handler, suffix, bufferSize](int socket, const std::string& text) {
         std::vector<std::string> args = qm_split(text, ' ');
         for (auto& arg : args) qm_trim(arg);
         kit::Console::sendText(socket, formatReply(handler ? handler(args) : "", suffix, bufferSize));
       }});
}

std::string QMConsoleCommand::formatReply(const std::string& reply, const std::string& suffix, size_t bufferSize) {
  if (bufferSize == 0) return "";
  // Ended at the first NUL before the suffix is added, or the suffix would stand behind that NUL.
  std::string text(reply.c_str(), strlen(reply.c_str()));
  text += suffix;
  const size_t limit = bufferSize - 1;
  if (text.size() <= limit) return text;
  // With bufferSize 5 the limit is 4: "abcé" has five bytes, byte 4 continues the é, so the cut
  // moves back to 3 and "abc" is sent.
  size_t cut = limit;
  for (size_t back = 0; back < kMaxContinuationBytes && cut > 0 && isContinuationByte(text[cut]); ++back) --cut;
  // A run of stray continuation bytes is no character to keep whole.
  if (isContinuationByte(text[cut])) cut = limit;
  text.resize(cut);
  return text;
}
