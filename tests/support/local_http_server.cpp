/*
 * Runs a minimal HTTP/1.1 server on a dedicated thread. The constructor creates the listening
 * socket there and blocks until its port is known. Each connection buffers bytes until a full
 * request, headers plus a Content-Length body, has arrived; respond() then records the request and
 * asks the current handler for the answer. Every answer closes the connection, so one socket
 * serves one request, and the handler and request list are shared with the test thread under
 * mutex_.
 */
#include "support/local_http_server.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Reason text for the status line; a status not listed still gets a well-formed line with the word
// "Status".
const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

LocalHttpServer::LocalHttpServer()
{
    thread_.start();
    QSemaphore ready;
    // Parent of everything the server creates; because it lives on the server thread, the queued
    // lambda and all socket slots run there.
    auto* context = new QObject;
    context->moveToThread(&thread_);
    context_ = context;
    // The lambda is queued to the server thread because context lives there; the semaphore keeps
    // the constructor from returning before port_ is set.
    QMetaObject::invokeMethod(context, [this, context, &ready] {
        server_ = new QTcpServer(context);
        // Port 0 lets the system pick a free port, which is read back just after.
        server_->listen(QHostAddress::LocalHost, 0);
        port_ = server_->serverPort();
        QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
            // Drains every pending connection, since several may be waiting behind one signal.
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                // Per-socket buffer captured by the readyRead lambda, so partial reads accumulate
                // across calls.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                    // Headers are not complete yet, so the bytes are kept until more arrive.
                    if (headerEnd < 0) return;
                    Request request;
                    const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                    // The request line is trimmed of its carriage return and split on spaces: "GET
                    // /x?y=1 HTTP/1.1" gives method GET and path /x?y=1.
                    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                    request.method = first.value(0);
                    request.path = first.value(1);
                    for (qsizetype n = 1; n < lines.size(); ++n) {
                        const qsizetype colon = lines[n].indexOf(':');
                        if (colon > 0)
                            request.headers.insert(lines[n].left(colon).trimmed().toLower(),
                                                   lines[n].mid(colon + 1).trimmed());
                    }
                    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
                    // The body has not fully arrived: with headers ending at offset 100 and
                    // Content-Length 10, 114 bytes are needed.
                    if (buffer->size() < headerEnd + 4 + length) return;
                    request.body = buffer->mid(headerEnd + 4, length);
                    buffer->clear();
                    const Response response = respond(request);
                    auto send = [socket, response] {
                        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                                         + reasonPhrase(response.status) + "\r\n";
                        out += "Content-Type: " + response.contentType + "\r\n";
                        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                        for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
                        out += "Connection: close\r\n\r\n";
                        out += response.body;
                        socket->write(out);
                        socket->disconnectFromHost();
                    };
                    // The timer's context is the socket, so a socket deleted before the delay ends
                    // never gets the send.
                    if (response.delayMs > 0) QTimer::singleShot(response.delayMs, socket, send);
                    else send();
                });
            }
        });
        ready.release();
    });
    ready.acquire();
}

LocalHttpServer::~LocalHttpServer()
{
    // The server's objects live on the server thread and are deleted there.
    QMetaObject::invokeMethod(context_, [this] { delete context_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void LocalHttpServer::setHandler(Handler handler)
{
    QMutexLocker lock(&mutex_);
    handler_ = std::move(handler);
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

LocalHttpServer::Response LocalHttpServer::respond(const Request& request)
{
    Handler handler;
    {
        QMutexLocker lock(&mutex_);
        requests_ << request;
        handler = handler_;
    }
    // The handler is copied under the lock and called outside it, so a handler may call setHandler
    // or requests without deadlocking; with no handler the answer is an empty 200.
    return handler ? handler(request) : Response{};
}
