#include "fiscalfiles/entrega_arquivo.h"

#include "output/email_comum.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "shell/variaveis.h"

namespace entrega {

Escolha PerguntaDestino(const QString& titulo)
{
    const QString prompt = QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - ENVIAR O ARQUIVO POR E-MAIL\r\n"
                                          "1 - SALVAR O ARQUIVO EM DISCO\r\n2 - NÃO FAZER NADA");
    for (;;) {
        const QString r = dlg::InputBox(prompt, titulo, QStringLiteral("0"));
        if (r == QLatin1String("0"))
            return kEmail;
        if (r == QLatin1String("1"))
            return kSalvar;
        if (r == QLatin1String("2"))
            return kNada;
        dlg::Beep();
    }
}

void EnviaPorEmail(const QString& pasta, const QString& padrao, const QString& assunto, const QString& mensagem)
{
    email::EntregaAnexos({Var.CaminhoArquivo}, padrao, assunto, mensagem, pasta, false);
}

int Conclui(const QString& titulo, const QString& caminho, const QStringList& linhas,
            const std::function<void()>& email)
{
    const Escolha e = PerguntaDestino(titulo);
    if (e == kNada)
        return e;
    Var.CaminhoArquivo = caminho;
    if (!text::WriteAllLines(caminho, linhas, true)) {
        dlg::MsgBox(QStringLiteral("Não foi possível gravar o arquivo ") + caminho, dlg::vbCritical, dlg::kAtencao);
        return -1;
    }
    if (e == kEmail && email)
        email();
    // The e-mail window lists the file it attaches; a file saved is named here.
    if (e == kSalvar)
        dlg::MsgBox(QStringLiteral("Arquivo gravado em ") + caminho, dlg::vbInformation, dlg::kAtencao);
    return e;
}

bool ConfereLeiaute(conferencia::Tipo tipo, const QStringList& linhas)
{
    const QStringList faltas = conferencia::ConfereLinhas(tipo, linhas);
    if (faltas.isEmpty())
        return true;
    dlg::MsgBox(QStringLiteral("Erro! O arquivo não foi gerado.\r\n") + conferencia::Mensagem(faltas), dlg::vbCritical,
                dlg::kAtencao);
    return false;
}

bool CamposPreenchidos(const QStringList& faltam)
{
    if (faltam.isEmpty())
        return true;
    dlg::MsgBox(QStringLiteral("Erro! Preencha: ") + faltam.join(QStringLiteral(", ")) +
                    QStringLiteral(".\r\nSem ele(s) o arquivo não passa na validação: nada foi gerado."),
                dlg::vbExclamation, dlg::kAtencao);
    return false;
}

}  // namespace entrega
