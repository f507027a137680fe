#include "shell/linhacomando.h"

#include "shell/variaveis.h"

#include <QRegularExpression>

namespace linhacomando {

static bool digits(const QString& s, int maxLen)
{
    static const QRegularExpression re("^[0-9]+$");
    return !s.isEmpty() && s.size() <= maxLen && re.match(s).hasMatch();
}

Campos Interpreta(const QString& linha)
{
    Campos c;
    const QStringList parts = linha.split('/');
    for (int i = 1; i <= 9; ++i)
        c.brutos << (i < parts.size() ? parts.at(i) : QString());
    c.IdRequisicao = c.brutos[0];
    c.SerieRequisicao = c.brutos[1];
    c.NumeroRequisicao = c.brutos[2];
    c.AcaoRequisicao = c.brutos[3];
    c.CpfCnpjRequisicao = c.brutos[4];
    c.SistemaChamador = c.brutos[5];

    // The request id names the answer file Ret_<id>.txt, so only a bounded run of digits
    // turns the program into the caller's emitter.
    if (!digits(c.IdRequisicao.trimmed(), 18))
        return c;
    c.IdRequisicao = c.IdRequisicao.trimmed();
    c.ModoIntegracao = "I";

    if (c.SistemaChamador == "MSE" || c.SistemaChamador == "MSC")
        c.NrDocOrigem = c.brutos[6];
    if (c.SistemaChamador == "MS" || c.SistemaChamador == "MSE")
        c.VrDocOrigem = c.brutos[7].trimmed().toLongLong() / 100.0;

    if (parts.size() > 10)
        c.erro = "A linha de comando tem campos demais (um CPF/CNPJ com máscara?).";
    else if (!c.SerieRequisicao.isEmpty() && !digits(c.SerieRequisicao, 3))
        c.erro = "Série inválida na linha de comando: " + c.SerieRequisicao;
    else if (!c.NumeroRequisicao.isEmpty() && !digits(c.NumeroRequisicao, 9))
        c.erro = "Número inválido na linha de comando: " + c.NumeroRequisicao;
    else if (!c.CpfCnpjRequisicao.isEmpty() && !digits(c.CpfCnpjRequisicao, 14))
        c.erro = "CPF/CNPJ inválido na linha de comando: " + c.CpfCnpjRequisicao;
    return c;
}

void Aplica(const Campos& c)
{
    Var.CamposLinhaComando = c.brutos;
    Var.IdRequisicao = c.IdRequisicao;
    Var.SerieRequisicao = c.SerieRequisicao;
    Var.NumeroRequisicao = c.NumeroRequisicao;
    Var.AcaoRequisicao = c.AcaoRequisicao;
    Var.CpfCnpjRequisicao = c.CpfCnpjRequisicao;
    Var.SistemaChamador = c.SistemaChamador;
    Var.NrDocOrigem = c.NrDocOrigem;
    Var.VrDocOrigem = c.VrDocOrigem;
    Var.ModoIntegracao = c.ModoIntegracao;
    Var.StatusRequisicao.clear();
}

}  // namespace linhacomando
