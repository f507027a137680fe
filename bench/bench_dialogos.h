// The dialogs of a timed run, answered OK at once and printed: no dialog may stop a bench.
#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <cstdio>
#include <optional>

class SemDialogos : public dlg::Handler {
public:
    int onMsgBox(const QString& prompt, int, const QString&) override
    {
        if (mostra)
            std::fprintf(stderr, "mensagem: %s\n", prompt.toUtf8().constData());
        ultima = prompt;
        return dlg::vbOK;
    }
    std::optional<QString> onInputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString onOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString onSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString onFolder(const QString&, const QString&) override { return {}; }

    bool mostra = true;
    QString ultima;
};
