// "MDF-e" history: every manifest of mdf, newest first, narrowed by number, period, plate or
// pending closing. Acts on the manifest of the current row (print the authorised copy,
// cancel, query, recover, close) and mails a month's authorised files; it also opens the
// closing window for a manifest of another issuer given its access key.
#pragma once

#include "nfe/porta_pacote.h"
#include "transport/estado_mdfe.h"

#include "platform/db.h"
#include "platform/forms.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

class ListaArquivos;
class QLabel;
class QPushButton;
namespace produtos {
class GradeLista;
}

namespace mdfe {
// A month typed as MMYYYY (month 01 to 12); nothing for anything else.
std::optional<QDate> MesDigitado(const QString& resposta);
// A 44-digit access key with blanks around it removed; nothing for anything else.
std::optional<QString> ChaveDigitada(const QString& resposta);

// The key a window opened by name is to work on (its key box), left by its opener and taken
// once by the window as it loads.
void DeixaChave(const QString& chave);
QString TomaChave();

// The month's files of "ENVIAR XML DO MÊS": the authorised copies filed in the month folder (full
// paths) and the registered events of the owner's manifests of the month (mdfe::AutorizadosDoMes),
// and those manifests and events whose file is not among them. Every file goes through the
// package's exit (nfe::CopiaArquivados into the click's own folder under PastaEnvioXml): one it
// refuses is no attachment, and is named apart; so is one rewritten between the check and its
// copy. The attachments are the copies, the very bytes checked.
struct XmlDoMes {
    QString pasta;
    QString padrao;
    QStringList anexos;
    QList<pacote::Autorizado> fora;
    QList<pacote::Recusado> recusados;
    QList<pacote::Recusado> alterados;  // changed after the exit checked them: not attached
    QString erro;  // the click's folder could not be made or a file copied: nothing goes
};
// Where each click of "ENVIAR XML DO MÊS" gathers its own copies (fs::NewWorkFolder).
QString PastaEnvioXml();
XmlDoMes ReuneXmlDoMes(const QDate& mes, const QList<pacote::Autorizado>& autorizados);
}  // namespace mdfe

class frmMDF_Reimp : public Form {
    Q_OBJECT
public:
    explicit frmMDF_Reimp(QWidget* parent = nullptr);
    ~frmMDF_Reimp() override;

    produtos::GradeLista* DBGrid1;
    ListaArquivos* File1;
    QLabel* lblprogresso;  // while the month's files are gathered
    QPushButton* Command1;  // "IMPRIMIR"
    QPushButton* Command2;  // "Sair"
    QPushButton* Command3;  // "ENVIAR XML DO MÊS"
    QPushButton* Command4;  // "CANCELAMENTO"
    QPushButton* Command5;  // "CONSULTAR SITUAÇÃO"
    QPushButton* Command6;  // "RECUPERAR XML"
    QPushButton* Command7;  // "FILTROS"
    QPushButton* Command8;  // "Encerramento MDFe"
    QPushButton* Command9;  // "Encerramento Externo"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void DBGrid1_RowColChange();
    void File1_PatternChange();
    // Reads the rows of the record source in force again; a database failure is shown.
    void Recarrega();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    // Closing while the month's files are gathered would leave them without their window.
    void Form_Unload(bool& cancel) override;

private:
    void VerificaEncerramento(int linha);
    void VerificaCancelamento(int linha);
    void defineFonte(const QString& sql, const QVariantList& params = {});
    QString campo(int linha, const QString& nome) const;
    // The owner's answer for the manifest of that row. Throws db::DbError.
    transporte::Permissao permissaoDaLinha(int linha, mdfe::Acao acao) const;
    // The current row, or -1 after telling the clerk there is none.
    int linhaEscolhida();
    // Makes the row of the manifest current; false when the list does not hold it.
    bool posiciona(const QString& serie, const QString& numero);

    QString sql_;
    QString pastaMostrada_;  // the folder whose names File1 shows, as the owner lists them
    // The month's files are being gathered or mailed: a second click waits for its end.
    bool enviandoXml_ = false;
    QVariantList params_;
    db::Recordset Data1;
};
