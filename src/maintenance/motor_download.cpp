#include "maintenance/motor_download.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "platform/vb.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

QString MotorDownload::TextoRecusa(long status)
{
    switch (status) {
    case 204:
        return {};
    case 401:
        return QStringLiteral("Autenticação Falho !!!");
    case 404:
        return QStringLiteral("Arquivo não encontrado !!!");
    case 0:  // no answer came at all
        return QStringLiteral("Conexão não estabelecida !!!");
    default:
        return QStringLiteral("Servidor não responde !!!");
    }
}

void MotorDownload::progresso(qint64 feito, qint64 total)
{
    // A body sent without its length has no percentage until it ends.
    if (total <= 0)
        return;
    const double pct = double(feito) / double(total) * 100.0;
    if (l_.barra)
        l_.barra->setValue(int(std::lround(qBound(0.0, pct, 100.0))));
    if (l_.percentual)
        l_.percentual->setText(vb::Format(pct, QStringLiteral("##0")) + QStringLiteral(" %"));
}

bool MotorDownload::DownloadFile(const QString& url, const QString& destino, const QString& usuario,
                                 const QString& senha)
{
    recusado_ = false;
    QCoreApplication::processEvents();
    auto abandonado = [this] { return l_.abandonado && l_.abandonado(); };

    net::Request pedido;
    pedido.url = url;
    pedido.user = usuario;
    pedido.password = senha;
    pedido.headers.append({QByteArrayLiteral("Range"), QByteArrayLiteral("bytes=0-")});
    pedido.timeoutSec = l_.segundosSemDados;
    pedido.progress = [this, abandonado](qint64 feito, qint64 total) {
        progresso(feito, total);
        QCoreApplication::processEvents();
        return !abandonado();
    };
    const net::Response r = net::Download(pedido, destino, false);

    // Whatever did not arrive whole is of no use to anyone: a table read half, a program
    // that cannot run.
    if (abandonado()) {
        fs::DeleteFile(destino);
        return false;
    }
    if (r.status != 200 && r.status != 206) {
        fs::DeleteFile(destino);
        recusado_ = true;
        const QString texto = TextoRecusa(r.status);
        if (!texto.isEmpty() && l_.status)
            l_.status(texto);
        return false;
    }
    if (!r.ok) {
        fs::DeleteFile(destino);
        const bool gravacao = r.error.startsWith(QStringLiteral("Não foi possível gravar"));
        dlg::MsgBox(gravacao ? r.error : QStringLiteral("Conexão não Estabelecida."), dlg::vbCritical,
                    QStringLiteral("Atenção !"));
        return false;
    }
    if (l_.barra)
        l_.barra->setValue(100);
    if (l_.percentual)
        l_.percentual->setText(QStringLiteral("100%"));
    return true;
}
