// The download of one file from the update server into the program's folders, with the
// progress bar and percentage label of the window that runs it. The version check and the
// tool downloads each own one.
#pragma once

#include <QString>
#include <functional>

class QLabel;
class QProgressBar;

class MotorDownload {
public:
    struct Ligacoes {
        QProgressBar* barra = nullptr;
        QLabel* percentual = nullptr;
        // Receives the server's refusal ("Autenticação Falho !!!", "Arquivo não encontrado !!!"...).
        std::function<void(const QString&)> status;
        // True once the window gave the download up (Cancelar, the watchdog, Sair).
        std::function<bool()> abandonado;
        // The transfer is given up when no byte arrives for this long; 0 waits as long as the
        // window does.
        int segundosSemDados = 0;
    };

    MotorDownload() = default;
    explicit MotorDownload(Ligacoes ligacoes) : l_(std::move(ligacoes)) {}

    // GET of the whole file (Range: bytes=0-) into destino, which the caller has deleted. True
    // when the whole body arrived: all the bytes announced, or everything up to the end of a
    // body sent without a length. Otherwise no file is left behind: a refusal goes to the
    // status, a transfer that broke off to "Conexão não Estabelecida.", any other failure to a
    // message box.
    bool DownloadFile(const QString& url, const QString& destino, const QString& usuario, const QString& senha);

    // The server refused the last download (any answer but 200 or 206, or no answer at all).
    bool recusado() const { return recusado_; }

    // The refusal text of an HTTP status ("" for 204, which refuses silently).
    static QString TextoRecusa(long status);

private:
    void progresso(qint64 feito, qint64 total);

    Ligacoes l_;
    bool recusado_ = false;
};
