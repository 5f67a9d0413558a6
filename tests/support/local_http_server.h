#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

class QTcpServer;

// A small HTTP/1.1 server on 127.0.0.1 that stands in for an outside
// service. It runs on a thread of its own, so that code under test may
// block while it answers. Requests are recorded; answers come from the
// handler (200 with an empty body by default).
class LocalHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;   // with the query
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;   // wait this long before answering
        QList<QPair<QByteArray, QByteArray>> headers = {};  // sent after the standard ones
    };
    using Handler = std::function<Response(const Request&)>;

    LocalHttpServer();
    ~LocalHttpServer();

    void setHandler(Handler handler);
    quint16 port() const { return port_; }
    QString baseUrl() const;
    QList<Request> requests() const;

private:
    Response respond(const Request& request);

    QThread thread_;
    QObject* context_ = nullptr;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
    mutable QMutex mutex_;
    Handler handler_;
    QList<Request> requests_;
};
