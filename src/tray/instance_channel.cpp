/*
 * Both sides compute the same socket name from the root and need nothing else to meet. The client
 * sends one short message; the server reads it, calls the handler and closes the connection, which
 * ends the client's last wait.
 */
#include "tray/instance_channel.hpp"

#include <QLocalSocket>

#include "support/digest.hpp"

namespace stimmwaage::tray {

namespace {

constexpr char SHOW_MESSAGE[] = "show\n";
constexpr int ANSWER_WAIT_MS = 2000;

}  // namespace

QString instance_channel_name(const std::filesystem::path& root) {
  // The canonical form lets different spellings of one root, such as a relative path or a symbolic
  // link, lead to the same name.
  const std::u8string text = std::filesystem::weakly_canonical(root).u8string();
  const std::string digest = support::sha256_bytes(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  return QStringLiteral("StimmwaageMonitor-") + QString::fromStdString(digest.substr(0, 24));
}

InstanceChannel::InstanceChannel(const std::filesystem::path& root, std::function<void()> on_show)
    : server_(std::make_unique<QLocalServer>()), on_show_(std::move(on_show)) {
  const QString name = instance_channel_name(root);
  // Both steps have to come before listen: a leftover socket file would make it fail, and the
  // access option applies only to a later listen.
  QLocalServer::removeServer(name);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->listen(name);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
        if (client->readAll().contains("show")) on_show_();
        client->disconnectFromServer();
      });
    }
  });
}

bool ask_running_instance_to_show(const std::filesystem::path& root) {
  QLocalSocket socket;
  socket.connectToServer(instance_channel_name(root));
  if (!socket.waitForConnected(ANSWER_WAIT_MS)) return false;
  socket.write(SHOW_MESSAGE);
  const bool sent = socket.waitForBytesWritten(ANSWER_WAIT_MS);
  // Only the write decides the result, so a slow handler still counts as an answer; the three
  // waits together last at most about six seconds.
  socket.waitForDisconnected(ANSWER_WAIT_MS);
  return sent;
}

}  // namespace stimmwaage::tray
