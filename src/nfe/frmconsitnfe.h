// "NFe - Consulta Situação": asks the authority, through the signing monitor, for the current
// situation of one document by its access key and lists the main fields of the answer. Its
// openers preset the key (and may add notice lines); nothing is handed back.
#pragma once

#include "nfe/consulta_situacao.h"
#include "platform/forms.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class frmconsitnfe : public Form {
    Q_OBJECT
public:
    explicit frmconsitnfe(QWidget* parent = nullptr);
    // The same query for another document (its request and the answers cleared before it).
    frmconsitnfe(nfe::consulta::Documento doc, QWidget* parent = nullptr);

    QLabel* Label1;        // "Chave de Acesso"
    QLineEdit* txtchave;
    QPushButton* Command1;  // "Consultar"
    QPushButton* Command2;  // "Sair"
    QListWidget* List1;
    QProgressBar* pBar;
    QLineEdit* Text1;       // hidden: the request's first line
    QLineEdit* Text2;       // hidden: the request's second line

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Unload(bool& cancel) override;
    // What the authority answered (caminho, the answer before it goes) of another document, told
    // to that document's owner by its own query window.
    virtual void registraSituacao(const QString& chave, const QString& caminho)
    {
        Q_UNUSED(chave);
        Q_UNUSED(caminho);
    }
    // Before anything is asked: the answers of another kind lying under the key (another
    // document's events') read by that document's owner, which records and removes what they
    // settle; whatever it does not settle stays under the key for it. The lines telling the clerk
    // what was recorded, listed after the answer.
    virtual QStringList leRespostasDaChave(const QString& chave)
    {
        Q_UNUSED(chave);
        return {};
    }

private:
    bool consulta(const QString& chave);
    void registraEventos(const QString& chave, const QString& caminho);
    nfe::consulta::Documento doc_ = nfe::consulta::Documento::Nfe;
    QString caminhoXml_, caminhoErro_;
    bool consultando_ = false;
};
