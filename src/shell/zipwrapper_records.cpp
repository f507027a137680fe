#include "shell/zipwrapper_records.h"

#include <climits>

namespace rotinas {

namespace {

QString Campo(const QString& registro, int numero)
{
    const QStringList campos = registro.split(u'|');
    return numero <= campos.size() ? campos.at(numero - 1) : QString();
}

// Leading digits of a field (blanks before them skipped), 0 when none.
int NumeroDoCampo(const QString& registro, int numero)
{
    const QString campo = Campo(registro, numero);
    qsizetype i = 0;
    while (i < campo.size() && campo[i] == u' ')
        ++i;
    long long valor = 0;
    for (; i < campo.size() && campo[i] >= u'0' && campo[i] <= u'9'; ++i) {
        valor = valor * 10 + (campo[i].unicode() - u'0');
        if (valor > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(valor);
}

}  // namespace

int CallbackAcao(const QString& registro)
{
    return NumeroDoCampo(registro, 2);
}

QString CallbackArquivo(const QString& registro)
{
    return Campo(registro, 4);
}

int CallbackPercentual(const QString& registro)
{
    return NumeroDoCampo(registro, 7);
}

QString NomeAcaoZip(int codigo)
{
    switch (codigo) {
    case 10: return QStringLiteral("Procurando");
    case 11: return QStringLiteral("Comentário");
    case 12: return QStringLiteral("Zipando");
    case 13: return QStringLiteral("Zipado");
    case 14: return QStringLiteral("Deszipando");
    case 15: return QStringLiteral("Deszipado");
    case 16: return QStringLiteral("Testando");
    case 17: return QStringLiteral("Testado");
    case 18: return QStringLiteral("Deletando");
    case 19: return QStringLiteral("Deletado");
    case 20: return QStringLiteral("Troca Disco");
    case 21: return QStringLiteral("Visualizar");
    case 22: return QStringLiteral("Erro");
    case 23: return QStringLiteral("Aviso");
    case 24: return QStringLiteral("Sobrescrever");
    case 25: return QStringLiteral("Copiando");
    case 26: return QStringLiteral("Copiado");
    case 255: return QStringLiteral("Abortando");
    default: return QStringLiteral("-=Desconhecido=-");
    }
}

QString LinhaProgressoZip(const QString& registro)
{
    return NomeAcaoZip(CallbackAcao(registro)) + u' ' + CallbackArquivo(registro) + QStringLiteral(" -> ")
           + QString::number(CallbackPercentual(registro)) + u'%';
}

QString MontaRegistroZip(int acao, const QString& arquivo, int percentual)
{
    // A "|" inside a file name would shift the percentage out of field 7; the broken bar
    // keeps the name readable on the progress line.
    QString nome = arquivo;
    nome.replace(u'|', u'¦');
    // One-pass arg: a "%1" inside the name stays as it is.
    return QStringLiteral("|%1||%2|||%3")
        .arg(QString::number(acao), nome, QString::number(percentual));
}

}  // namespace rotinas
