#include "registers/relclientes.h"

#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/frmprincipal.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

namespace relclientes {

namespace {

constexpr int kLargura = 88;
const char* const kFoneFabricante = "(11) 4000-0000";
const char* const kSiteFabricante = "www.nordelix.com.br";

QString regua(char c)
{
    return QString(kLargura, QChar::fromLatin1(c));
}

QString campo(db::Recordset& rs, const char* nome)
{
    return rs[nome].toString();  // a column without value is written as nothing
}

}  // namespace

QString FoneFabricante()
{
    return QString::fromLatin1(kFoneFabricante);
}

QString LinhaFabricante()
{
    return QStringLiteral("Tarvonel Diduzezuvuv Fone ") + FoneFabricante() +
           u' ' + QString::fromLatin1(kSiteFabricante);
}

QString TituloPrincipal()
{
    if (auto* principal = Forms::find<frmprincipal>())
        return principal->windowTitle();
    return settings::CarregaEmpresa();
}

bool EscreveListagem(db::Recordset& data3, const QString& caminho, const QString& tituloPrincipal,
                     QString* erro)
{
    text::TextWriter f;
    if (!f.open(caminho)) {
        if (erro)
            *erro = f.errorText();
        return false;
    }
    const QDateTime agora = clk::Now();
    auto cabecalho = [&](bool primeira) {
        f.Print(regua('='));
        f.Print(tituloPrincipal.left(kLargura));
        f.Print(regua('='));
        f.Print(QStringLiteral("Data e Hora.:") + vb::Format(agora, QStringLiteral("Short Date")) +
                u' ' + vb::Format(agora, QStringLiteral("Long Time")));
        f.Print();
        f.Print(QStringLiteral("LISTAGEM DE CLIENTES CADASTRADO"));
        f.Print();
        if (primeira)
            f.Print(regua('-'));
    };

    cabecalho(true);
    int contador = 8;
    for (; !data3.Eof(); data3.MoveNext()) {
        if (contador > 54) {
            f.Print(regua('_'));
            f.Print(LinhaFabricante());
            f.Print(QString(QChar(12)));
            cabecalho(false);
            contador = 8;
        }
        const QVariant codigo = data3["cdcli"].value();
        const QString cdcli = codigo.isNull() ? QString() : QString::number(codigo.toLongLong());
        f.Print(QStringLiteral("Código.:") + u' ' + cdcli + u' ' + QStringLiteral(" Razão Social.:") +
                campo(data3, "nmcli"));
        f.Print(QStringLiteral("Nome Fantasia.:") + campo(data3, "nmfant") + QStringLiteral(" Contato.:") +
                campo(data3, "contato"));
        f.Print(QStringLiteral("CNPJ.:") + rotinas::DocumentoMostrado(campo(data3, "cpf")) + QStringLiteral(" IE.:") +
                campo(data3, "RG") + QStringLiteral(" Fone.:") + campo(data3, "fone"));
        f.Print(QStringLiteral("Endereço.:") + campo(data3, "rua") + QStringLiteral(" No") +
                campo(data3, "nr") + QStringLiteral(" Bairro.:") + campo(data3, "bairro"));
        f.Print(QStringLiteral("CEP.:") + campo(data3, "cep") + QStringLiteral(" Cidade.:") +
                campo(data3, "cidade") + u'-' + campo(data3, "uf"));
        f.Print(QStringLiteral("Complemento.:") + campo(data3, "complemento") +
                QStringLiteral(" CD Pais.:") + campo(data3, "CDpais") + QStringLiteral(" CD UF.:") +
                campo(data3, "cdUF") + QStringLiteral(" CD CID.:") + campo(data3, "CDcid"));
        f.Print(regua('-'));
        contador += 7;
    }
    f.Print();
    f.Print(regua('*'));
    f.Print(LinhaFabricante());
    if (!f.Close()) {
        if (erro)
            *erro = f.errorText();
        return false;
    }
    return true;
}

void ImprimeCadastro(db::Recordset& Data3)
{
    Data3.Requery();
    Var.CaminhoArquivo = Var.PastaPrograma + QStringLiteral("cadastro.txt");
    Var.CaminhoArquivoSaida = Var.PastaPrograma + QStringLiteral("cadastro.pdf");
    QString erro;
    if (!EscreveListagem(Data3, Var.CaminhoArquivo, TituloPrincipal(), &erro)) {
        dlg::MsgBox(QStringLiteral("Não foi possível gravar o arquivo ") + Var.CaminhoArquivo +
                        QStringLiteral("\r\n") + erro,
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    }
    gerapdf::MostraAssistente(0);
}

namespace {

void imprime(const QString& sql, const QVariantList& params, const QString& pergunta)
{
    try {
        db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
        db::Recordset data3 = banco->OpenRecordset(sql, params);
        if (dlg::MsgBox(pergunta, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                        QStringLiteral("ATENÇÃO")) != dlg::vbYes)
            return;
        ImprimeCadastro(data3);
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
    }
}

}  // namespace

void ImprimeCadastroSelecionado(const QVariant& cdcli)
{
    imprime(QStringLiteral("select * from clientes where tipo = ? and cdcli = ?"),
            {QStringLiteral("C"), cdcli},
            QStringLiteral("Confirma a impressão do cadastro selecionado?"));
}

void ImprimeTodoCadastro()
{
    imprime(QStringLiteral("select * from clientes where tipo = ? order by nmcli,cidade"),
            {QStringLiteral("C")}, QStringLiteral("Confirma a impressão de todo o cadastro?"));
}

}  // namespace relclientes
