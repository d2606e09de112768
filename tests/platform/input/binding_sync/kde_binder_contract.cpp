// The contract on a private headless KWin, keys pressed through KWin's fake keyboard.
//
// What the contract's user does, on KDE Plasma:
// - their own chord is a KDE shortcut of another component ("My shortcut" of "Own
//   shortcuts"), as a program or the Shortcuts settings would make it;
// - a reload is the Shortcuts settings applied: the user's chord is taken from Quarvel's
//   action and given to their own, as the settings do when the user reassigns it;
// - the other mode is KDE's own: global shortcuts blocked, as while a shortcut field
//   records keys.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <map>
#include <vector>

#include "platform/input/kde/kglobalaccel_binder.h"
#include "tests/platform/input/binding_sync/binder_contract.h"
#include "tests/support/private_kwin.h"

namespace quarvel::platform::input::testing {
namespace {

// The contract's letter keys: scan code (here also the evdev code) and Qt key code.
const std::map<std::uint8_t, int> kLetters = {
    {0x1E, 'A'}, {0x30, 'B'}, {0x2E, 'C'}, {0x20, 'D'}, {0x12, 'E'}};
constexpr std::uint32_t kEvdevLeftCtrl = 29;
constexpr std::uint32_t kEvdevLeftShift = 42;
constexpr std::uint32_t kEvdevLeftAlt = 56;
constexpr int kQtShift = 0x02000000;
constexpr int kQtCtrl = 0x04000000;
constexpr int kQtAlt = 0x08000000;
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

const QString kUsersComponent = QStringLiteral("qv-test-user");

// One KWin for the cases of a process: Qt D-Bus reads the session bus's address once. Each
// case takes back what its user did.
quarvel::testing::PrivateKWin& SharedKWin() {
  static const auto kwin = [] {
    auto started = std::make_unique<quarvel::testing::PrivateKWin>();
    if (started->Running()) {
      started->Use();
      // Qt D-Bus needs an application object; the binder makes its own connection.
      static int argc = 1;
      static char name[] = "binder_contract_tests";
      static char* argv[] = {name, nullptr};
      if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    }
    return started;
  }();
  return *kwin;
}

class KdeContractDesktop final : public ContractDesktop {
 public:
  std::string Unavailable() override {
    return kwin_.Running() ? "" : "no headless KWin: " + kwin_.Error();
  }

  std::unique_ptr<Binder> MakeBinder() override {
    binderMade_ = true;
    return std::make_unique<KGlobalAccelBinder>();
  }

  void TakeByUser(std::uint16_t keyCode) override {
    if (binderMade_) {
      reassigned_.push_back(keyCode);  // at the next Reload
      return;
    }
    const QStringList action = UsersAction(keyCode);
    users_.push_back(action.at(1));
    Call("doRegister", {action});
    Call("setShortcut",
         {action, QVariant::fromValue(QList<int>{QtChord(keyCode)}), kSetPresent | kNoAutoloading});
  }

  void Press(std::uint16_t keyCode) override {
    std::vector<std::uint32_t> codes;
    if ((keyCode & 0x02) != 0) codes.push_back(kEvdevLeftCtrl);
    if ((keyCode & 0x04) != 0) codes.push_back(kEvdevLeftShift);
    if ((keyCode & 0x01) != 0) codes.push_back(kEvdevLeftAlt);
    codes.push_back(keyCode >> 8);
    ASSERT_TRUE(kwin_.Chord(codes)) << kwin_.Error();
  }

  // The settings take the chord from Quarvel's action, as KDE's shortcut fields do when
  // the user reassigns a chord (the action's keys with that one as 0), and give it to the
  // user's. Both changes go out before KGlobalAccel answers the first, so that the binder
  // can only react once both are in place.
  void Reload() override {
    for (const std::uint16_t keyCode : reassigned_) {
      const int chord = QtChord(keyCode);
      const QStringList users = UsersAction(keyCode);
      users_.push_back(users.at(1));
      Call("doRegister", {users});
      const QDBusMessage holder = Call("action", {chord});
      if (holder.arguments().isEmpty()) continue;
      const QStringList quarvels = holder.arguments().at(0).toStringList();
      if (!quarvels.isEmpty()) {
        Bus().send(Message("setForeignShortcut", {quarvels, QVariant::fromValue(QList<int>{0})}));
      }
      Call("setForeignShortcut", {users, QVariant::fromValue(QList<int>{chord})});
    }
    reassigned_.clear();
  }

  void EnterOtherMode() override { Call("blockGlobalShortcuts", {true}); }
  void LeaveOtherMode() override { Call("blockGlobalShortcuts", {false}); }

  ~KdeContractDesktop() override {
    if (!kwin_.Running()) return;
    for (const QString& action : users_) Call("unregister", {kUsersComponent, action});
    Call("blockGlobalShortcuts", {false});
    QDBusConnection::disconnectFromBus(kConnection);
  }

 private:
  static constexpr const char* kConnection = "qv-contract-user";

  static int QtChord(std::uint16_t keyCode) {
    int chord = kLetters.at(static_cast<std::uint8_t>(keyCode >> 8));
    if ((keyCode & 0x01) != 0) chord |= kQtAlt;
    if ((keyCode & 0x02) != 0) chord |= kQtCtrl;
    if ((keyCode & 0x04) != 0) chord |= kQtShift;
    return chord;
  }

  static QStringList UsersAction(std::uint16_t keyCode) {
    return {kUsersComponent, QStringLiteral("chord-%1").arg(keyCode, 4, 16, QLatin1Char('0')),
            QStringLiteral("Own shortcuts"), QStringLiteral("My shortcut")};
  }

  // The user's side talks on a connection of its own.
  static QDBusConnection Bus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
  }

  static QDBusMessage Message(const char* method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), QString::fromLatin1(method));
    call.setArguments(arguments);
    return call;
  }

  static QDBusMessage Call(const char* method, const QList<QVariant>& arguments) {
    const QDBusMessage reply = Bus().call(Message(method, arguments));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method << ": " << reply.errorMessage().toStdString();
    return reply;
  }

  quarvel::testing::PrivateKWin& kwin_ = SharedKWin();
  bool binderMade_ = false;
  std::vector<std::uint16_t> reassigned_;
  std::vector<QString> users_;  // the user's actions, unregistered at the end
};

std::unique_ptr<ContractDesktop> MakeKdeDesktop() { return std::make_unique<KdeContractDesktop>(); }

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kde, BinderContract, ::testing::Values(&MakeKdeDesktop));

}  // namespace quarvel::platform::input::testing
