#include "fiscalfiles/confere_sintegra_cat52.h"

#include "platform/text.h"
#include "shell/inscricao_estadual.h"
#include "shell/rotinas.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <optional>

namespace conferefiscal {

namespace {

const QStringList kUfs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                          "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

bool SoDigitos(const QString& t)
{
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool Imprimivel(const QString& t)
{
    for (const QChar c : t)
        if (c < u' ' || c == QChar(0x7F))
            return false;
    return true;
}

// Lines of a file as written: each must end in CR LF.
QStringList LinhasCrLf(const QByteArray& arquivo, QStringList& faltas)
{
    QStringList linhas;
    if (arquivo.isEmpty()) {
        faltas << QStringLiteral("arquivo vazio");
        return linhas;
    }
    if (!arquivo.endsWith("\r\n"))
        faltas << QStringLiteral("a última linha não termina em CR LF");
    const QList<QByteArray> partes = arquivo.split('\n');
    for (int i = 0; i < partes.size(); ++i) {
        QByteArray p = partes[i];
        if (i == partes.size() - 1 && p.isEmpty())
            break;
        if (p.endsWith('\r'))
            p.chop(1);
        else if (i < partes.size() - 1)
            faltas << QStringLiteral("linha %1: termina só em LF").arg(i + 1);
        if (p.contains('\r'))
            faltas << QStringLiteral("linha %1: CR dentro da linha").arg(i + 1);
        linhas << text::DecodeCp1252(p);
    }
    return linhas;
}

QByteArray LeTudo(const QString& caminho, QStringList& faltas)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        faltas << QStringLiteral("arquivo %1 não encontrado").arg(caminho);
        return {};
    }
    return f.readAll();
}

// --- Sintegra ---------------------------------------------------------------------------------

enum class Tipo { N, X };

struct Campo {
    const char* nome;
    int tamanho;
    Tipo tipo;
};

// The fields of the records this system writes, in order; each record adds up to 126.
const QHash<QString, QList<Campo>>& LeiautesSintegra()
{
    static const QHash<QString, QList<Campo>> l = {
        {"10",
         {{"tipo", 2, Tipo::N}, {"CNPJ", 14, Tipo::N}, {"inscrição estadual", 14, Tipo::X},
          {"nome do contribuinte", 35, Tipo::X}, {"município", 30, Tipo::X}, {"UF", 2, Tipo::X},
          {"fax", 10, Tipo::N}, {"data inicial", 8, Tipo::N}, {"data final", 8, Tipo::N},
          {"código do convênio", 1, Tipo::X}, {"natureza das operações", 1, Tipo::X},
          {"finalidade", 1, Tipo::X}}},
        {"11",
         {{"tipo", 2, Tipo::N}, {"logradouro", 34, Tipo::X}, {"número", 5, Tipo::N}, {"complemento", 22, Tipo::X},
          {"bairro", 15, Tipo::X}, {"CEP", 8, Tipo::N}, {"nome do contato", 28, Tipo::X},
          {"telefone", 12, Tipo::N}}},
        {"74",
         {{"tipo", 2, Tipo::N}, {"data do inventário", 8, Tipo::N}, {"código do produto", 14, Tipo::X},
          {"quantidade", 13, Tipo::N}, {"valor do produto", 13, Tipo::N}, {"código de posse", 1, Tipo::X},
          {"CNPJ do possuidor", 14, Tipo::N}, {"inscrição do possuidor", 14, Tipo::X},
          {"UF do possuidor", 2, Tipo::X}, {"brancos", 45, Tipo::X}}},
        {"75",
         {{"tipo", 2, Tipo::N}, {"data inicial", 8, Tipo::N}, {"data final", 8, Tipo::N},
          {"código do produto", 14, Tipo::X}, {"NCM", 8, Tipo::X}, {"descrição", 53, Tipo::X},
          {"unidade", 6, Tipo::X}, {"alíquota do IPI", 5, Tipo::N}, {"alíquota do ICMS", 4, Tipo::N},
          {"redução da base", 5, Tipo::N}, {"base do ICMS ST", 13, Tipo::N}}},
    };
    return l;
}

// Record types of the layout, in the order the file must carry them.
const QStringList kTiposSintegra = {"10", "11", "50", "51", "53", "54", "55", "56", "57", "60", "61",
                                    "70", "71", "74", "75", "76", "77", "85", "86", "88", "90"};

std::optional<QDate> DataSintegra(const QString& t)
{
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!SoDigitos(t) || !d.isValid())
        return std::nullopt;
    return d;
}

// Splits a record by its layout and checks each field's type; returns the fields by name.
QHash<QString, QString> CamposSintegra(const QString& linha, const QList<Campo>& leiaute, int n, QStringList& faltas)
{
    QHash<QString, QString> out;
    int pos = 0;
    for (const Campo& c : leiaute) {
        const QString v = linha.mid(pos, c.tamanho);
        out.insert(QString::fromUtf8(c.nome), v);
        if (c.tipo == Tipo::N && !SoDigitos(v))
            faltas << QStringLiteral("linha %1: campo numérico \"%2\" (posição %3) com \"%4\"")
                          .arg(n)
                          .arg(QString::fromUtf8(c.nome))
                          .arg(pos + 1)
                          .arg(v);
        if (!Imprimivel(v))
            faltas << QStringLiteral("linha %1: caractere de controle no campo \"%2\"").arg(n).arg(QString::fromUtf8(c.nome));
        pos += c.tamanho;
    }
    return out;
}

}  // namespace

// The program's one check of the check digits, for a field of digits alone.
bool CnpjValido(const QString& d)
{
    return d.size() == 14 && SoDigitos(d) && rotinas::ConfereCpfCnpj(d).valido;
}

bool CnpjComLetrasValido(const QString& cnpj)
{
    return rotinas::FormaCnpj(cnpj) && rotinas::ConfereCpfCnpj(cnpj).valido;
}

bool CpfValido(const QString& d)
{
    return d.size() == 11 && SoDigitos(d) && rotinas::ConfereCpfCnpj(d).valido;
}

QStringList ConfereSintegra(const QByteArray& arquivo)
{
    QStringList f;
    const QStringList linhas = LinhasCrLf(arquivo, f);
    if (linhas.isEmpty())
        return f;

    QMap<QString, int> porTipo;
    QHash<QString, QString> r10;
    QSet<QString> produtos74, produtos75;
    QList<QPair<int, QString>> linhas75;
    int ordemAnterior = -1, registros90 = 0;
    std::optional<QDate> inicio, fim;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString& l = linhas[i];
        const int n = i + 1;
        if (l.size() != 126) {
            f << QStringLiteral("linha %1: %2 caracteres em vez de 126").arg(n).arg(l.size());
            continue;
        }
        const QString tipo = l.left(2);
        const int ordem = kTiposSintegra.indexOf(tipo);
        if (ordem < 0) {
            f << QStringLiteral("linha %1: tipo de registro %2 desconhecido").arg(n).arg(tipo);
            continue;
        }
        if (ordem < ordemAnterior)
            f << QStringLiteral("linha %1: registro %2 fora da ordem crescente de tipo").arg(n).arg(tipo);
        ordemAnterior = ordem;
        ++porTipo[tipo];
        if (i == 0 && tipo != u"10")
            f << QStringLiteral("linha 1: o arquivo não começa pelo registro 10");
        if (i == 1 && tipo != u"11")
            f << QStringLiteral("linha 2: o registro 11 não segue o 10");

        if (tipo == u"10") {
            r10 = CamposSintegra(l, LeiautesSintegra()["10"], n, f);
            if (!CnpjValido(r10["CNPJ"]))
                f << QStringLiteral("linha %1: CNPJ %2 inválido").arg(n).arg(r10["CNPJ"]);
            if (r10["inscrição estadual"].trimmed().isEmpty())
                f << QStringLiteral("linha %1: inscrição estadual vazia").arg(n);
            // The fields the layout requires filled (the manual of Convênio 57/95).
            for (const char* campo : {"nome do contribuinte", "município"})
                if (r10[QString::fromUtf8(campo)].trimmed().isEmpty())
                    f << QStringLiteral("linha %1: campo obrigatório \"%2\" vazio").arg(n).arg(QString::fromUtf8(campo));
            const QString ie = r10["inscrição estadual"].trimmed();
            if (!SoDigitos(ie) && ie != u"ISENTO")
                f << QStringLiteral("linha %1: inscrição estadual \"%2\" não é só dígitos nem ISENTO").arg(n).arg(ie);
            else if (!ie.isEmpty() && ie != u"ISENTO")
                if (const QString motivo = rotinas::ConfereInscricaoEscrita(ie, r10["UF"]); !motivo.isEmpty())
                    f << QStringLiteral("linha %1: inscrição estadual \"%2\" de %3: %4").arg(n).arg(ie, r10["UF"], motivo);
            if (!kUfs.contains(r10["UF"]))
                f << QStringLiteral("linha %1: UF %2 inválida").arg(n).arg(r10["UF"]);
            inicio = DataSintegra(r10["data inicial"]);
            fim = DataSintegra(r10["data final"]);
            if (!inicio || !fim || *inicio > *fim)
                f << QStringLiteral("linha %1: período %2 a %3 inválido").arg(n).arg(r10["data inicial"], r10["data final"]);
            // The layout in force is the one of Convênio 76/03, code 3; the older codes
            // name layouts the validator no longer takes.
            if (r10["código do convênio"] != u"3" ||
                !QStringLiteral("123").contains(r10["natureza das operações"]) ||
                !QStringLiteral("1235").contains(r10["finalidade"]))
                f << QStringLiteral("linha %1: códigos de convênio, natureza ou finalidade inválidos").arg(n);
        } else if (tipo == u"11") {
            const auto c = CamposSintegra(l, LeiautesSintegra()["11"], n, f);
            if (c["CEP"] == u"00000000")
                f << QStringLiteral("linha %1: CEP vazio").arg(n);
            for (const char* campo : {"logradouro", "nome do contato"})
                if (c[QString::fromUtf8(campo)].trimmed().isEmpty())
                    f << QStringLiteral("linha %1: campo obrigatório \"%2\" vazio").arg(n).arg(QString::fromUtf8(campo));
        } else if (tipo == u"74") {
            const auto c = CamposSintegra(l, LeiautesSintegra()["74"], n, f);
            const auto data = DataSintegra(c["data do inventário"]);
            if (!data)
                f << QStringLiteral("linha %1: data do inventário inválida").arg(n);
            if (c["código do produto"].trimmed().isEmpty())
                f << QStringLiteral("linha %1: registro 74 sem código de produto").arg(n);
            if (!QStringLiteral("123").contains(c["código de posse"]) || c["código de posse"].isEmpty())
                f << QStringLiteral("linha %1: código de posse inválido").arg(n);
            if (c["CNPJ do possuidor"] != QString(14, u'0') && !CnpjValido(c["CNPJ do possuidor"]))
                f << QStringLiteral("linha %1: CNPJ do possuidor inválido").arg(n);
            // The possessor's registration, where the record names one, keeps its state's rule.
            if (const QString ie = c["inscrição do possuidor"].trimmed();
                !ie.isEmpty() && ie != u"ISENTO" && ie != QString(ie.size(), u'0'))
                if (const QString motivo = rotinas::ConfereInscricaoEscrita(ie, c["UF do possuidor"]); !motivo.isEmpty())
                    f << QStringLiteral("linha %1: inscrição do possuidor \"%2\" de %3: %4")
                             .arg(n)
                             .arg(ie, c["UF do possuidor"], motivo);
            if (!kUfs.contains(c["UF do possuidor"]))
                f << QStringLiteral("linha %1: UF do possuidor inválida").arg(n);
            if (!c["brancos"].trimmed().isEmpty())
                f << QStringLiteral("linha %1: posições 82 a 126 não estão em branco").arg(n);
            produtos74.insert(c["código do produto"].trimmed());
        } else if (tipo == u"75") {
            const auto c = CamposSintegra(l, LeiautesSintegra()["75"], n, f);
            const auto a = DataSintegra(c["data inicial"]), b = DataSintegra(c["data final"]);
            if (!a || !b || *a > *b)
                f << QStringLiteral("linha %1: validade do código inválida").arg(n);
            const QString codigo = c["código do produto"].trimmed();
            if (codigo.isEmpty())
                f << QStringLiteral("linha %1: registro 75 sem código de produto").arg(n);
            if (produtos75.contains(codigo))
                f << QStringLiteral("linha %1: código %2 em dois registros 75").arg(n).arg(codigo);
            produtos75.insert(codigo);
            linhas75.append({n, codigo});
            if (c["descrição"].trimmed().isEmpty())
                f << QStringLiteral("linha %1: produto sem descrição").arg(n);
        } else if (tipo == u"90") {
            ++registros90;
        }
    }

    // Each product of the inventory must be described by a record 75.
    for (const QString& p : produtos74)
        if (!produtos75.contains(p))
            f << QStringLiteral("produto %1 do registro 74 sem registro 75").arg(p);

    // A record 75 describes a product another record of the file names: in this file, the
    // inventory's 74.
    for (const auto& [n, codigo] : linhas75)
        if (!codigo.isEmpty() && !produtos74.contains(codigo))
            f << QStringLiteral("linha %1: registro 75, código do produto \"%2\" que nenhum registro 74 usa").arg(n).arg(codigo);

    // Record 90: the informant of record 10, a pair (type, count) for each type written, the
    // total of every record (99) and, in position 126, the number of records 90.
    QMap<QString, int> totalizados;
    int total99 = -1;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString& l = linhas[i];
        if (l.size() != 126 || !l.startsWith(u"90"))
            continue;
        const int n = i + 1;
        if (l.mid(2, 14) != r10.value("CNPJ") || l.mid(16, 14) != r10.value("inscrição estadual"))
            f << QStringLiteral("linha %1: CNPJ ou inscrição do registro 90 diferentes do registro 10").arg(n);
        int pos = 30;
        while (pos + 10 <= 125 && !l.mid(pos, 10).trimmed().isEmpty()) {
            const QString t = l.mid(pos, 2), q = l.mid(pos + 2, 8);
            if (!SoDigitos(t) || !SoDigitos(q)) {
                f << QStringLiteral("linha %1: totalização \"%2\" na posição %3 não numérica").arg(n).arg(l.mid(pos, 10)).arg(pos + 1);
                break;
            }
            if (t == u"99")
                total99 = q.toInt();
            else
                totalizados[t] += q.toInt();
            pos += 10;
        }
        if (!l.mid(pos, 125 - pos).trimmed().isEmpty())
            f << QStringLiteral("linha %1: texto depois das totalizações").arg(n);
        if (l.mid(125, 1) != QString::number(registros90))
            f << QStringLiteral("linha %1: posição 126 com \"%2\" em vez do número de registros 90 (%3)")
                     .arg(n)
                     .arg(l.mid(125, 1))
                     .arg(registros90);
    }
    if (registros90 == 0)
        f << QStringLiteral("o arquivo não termina com registro 90");
    else if (!linhas.last().startsWith(u"90"))
        f << QStringLiteral("o último registro não é o 90");
    for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it) {
        if (it.key() == u"10" || it.key() == u"11" || it.key() == u"90")
            continue;
        if (totalizados.value(it.key(), -1) != it.value())
            f << QStringLiteral("registro 90 totaliza %1 registros %2; o arquivo tem %3")
                     .arg(totalizados.value(it.key(), 0))
                     .arg(it.key())
                     .arg(it.value());
    }
    for (auto it = totalizados.cbegin(); it != totalizados.cend(); ++it)
        if (!porTipo.contains(it.key()) && it.value() != 0)
            f << QStringLiteral("registro 90 totaliza o tipo %1, que o arquivo não tem").arg(it.key());
    if (total99 != linhas.size())
        f << QStringLiteral("registro 90 dá %1 registros no total (99); o arquivo tem %2").arg(total99).arg(linhas.size());
    return f;
}

QStringList ConfereSintegraArquivo(const QString& caminho)
{
    QStringList f;
    const QByteArray a = LeTudo(caminho, f);
    return f.isEmpty() ? ConfereSintegra(a) : f;
}

// --- CAT-52 -----------------------------------------------------------------------------------

namespace {

const QHash<QString, int> kCamposCat52 = {{"10", 5}, {"20", 25}, {"30", 12}, {"40", 15},
                                          {"50", 16}, {"60", 4},  {"90", 6}};

std::optional<QDate> DataCat52(const QString& t)
{
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// A number with the decimal comma and exactly the given decimals, no grouping.
std::optional<double> Decimal(const QString& t, int casas)
{
    static const QRegularExpression re(QStringLiteral("^-?\\d+(,(\\d+))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch() || m.captured(2).size() != casas)
        return std::nullopt;
    return QString(t).replace(u',', u'.').toDouble();
}

// The ICMS situation of an item: the origin (0 to 8) and the taxation code, or a Simples
// Nacional operation code.
bool SituacaoIcmsCat52(const QString& t)
{
    static const QStringList kTributacao = {"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"};
    static const QStringList kSimples = {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
    if (t.size() != 3 || !SoDigitos(t))
        return false;
    return kSimples.contains(t) || (t[0] <= u'8' && kTributacao.contains(t.mid(1)));
}

}  // namespace

QStringList ConfereCat52(const QByteArray& arquivo)
{
    QStringList f;
    const QStringList linhas = LinhasCrLf(arquivo, f);
    if (linhas.isEmpty())
        return f;

    QMap<QString, int> contagem;
    std::optional<QDate> inicio, fim;
    // What may come next: after an issued document its items, then 40, 50, 60 in turn.
    QString esperado = QStringLiteral("10");
    QSet<QString> emitidos, cancelados;
    for (int i = 0; i < linhas.size(); ++i) {
        const int n = i + 1;
        const QStringList c = linhas[i].split(u'|');
        const QString tipo = c.first();
        if (!kCamposCat52.contains(tipo)) {
            f << QStringLiteral("linha %1: tipo de registro \"%2\" desconhecido").arg(n).arg(tipo);
            continue;
        }
        if (c.size() != kCamposCat52[tipo])
            f << QStringLiteral("linha %1: registro %2 com %3 campos em vez de %4")
                     .arg(n)
                     .arg(tipo)
                     .arg(c.size())
                     .arg(kCamposCat52[tipo]);
        for (const QString& v : c)
            if (!Imprimivel(v))
                f << QStringLiteral("linha %1: caractere de controle").arg(n);
        const auto campo = [&](int k) { return c.value(k - 1); };

        const bool cabe = esperado == u"10"     ? tipo == u"10"
                          : esperado == u"doc"  ? tipo == u"20" || tipo == u"90"
                          : esperado == u"item" ? tipo == u"30" || tipo == u"40"
                                                : tipo == esperado;
        if (!cabe)
            f << QStringLiteral("linha %1: registro %2 fora de lugar").arg(n).arg(tipo);
        ++contagem[tipo];

        if (tipo == u"10") {
            if (campo(2) != u"1,00")
                f << QStringLiteral("linha %1: versão \"%2\" em vez de 1,00").arg(n).arg(campo(2));
            if (!CnpjValido(campo(3)))
                f << QStringLiteral("linha %1: CNPJ do emitente \"%2\" não são 14 dígitos válidos").arg(n).arg(campo(3));
            inicio = DataCat52(campo(4));
            fim = DataCat52(campo(5));
            if (!inicio || !fim || *inicio > *fim)
                f << QStringLiteral("linha %1: período \"%2\" a \"%3\" inválido").arg(n).arg(campo(4), campo(5));
            esperado = QStringLiteral("doc");
        } else if (tipo == u"20") {
            const QString sit = campo(2);
            if (sit != u"I" && sit != u"C")
                f << QStringLiteral("linha %1: situação \"%2\"").arg(n).arg(sit);
            const QString numero = campo(6);
            if (numero.isEmpty() || !SoDigitos(numero) || numero.size() > 9 || numero.startsWith(u'0'))
                f << QStringLiteral("linha %1: número \"%2\" inválido").arg(n).arg(numero);
            const QString chave = campo(5) + u'/' + numero;
            if (sit == u"I") {
                if (emitidos.contains(chave))
                    f << QStringLiteral("linha %1: nota %2 emitida duas vezes").arg(n).arg(chave);
                emitidos.insert(chave);
            } else {
                if (cancelados.contains(chave))
                    f << QStringLiteral("linha %1: nota %2 cancelada duas vezes").arg(n).arg(chave);
                cancelados.insert(chave);
            }
            const auto data = DataCat52(campo(7).left(10));
            const QString hora = campo(7).mid(10);
            if (!data)
                f << QStringLiteral("linha %1: data \"%2\" inválida").arg(n).arg(campo(7));
            else if (inicio && fim && (*data < *inicio || *data > *fim))
                f << QStringLiteral("linha %1: data %2 fora do período").arg(n).arg(campo(7).left(10));
            if (!hora.isEmpty() && !QTime::fromString(hora, QStringLiteral("HH:mm:ss")).isValid())
                f << QStringLiteral("linha %1: hora \"%2\" inválida").arg(n).arg(hora);
            // The exit date is every document's, a cancellation's too.
            if (!DataCat52(campo(8).left(10)))
                f << QStringLiteral("linha %1: data de saída \"%2\" inválida").arg(n).arg(campo(8));
            if (campo(9) != u"0" && campo(9) != u"1")
                f << QStringLiteral("linha %1: tipo de operação \"%2\"").arg(n).arg(campo(9));
            const QString cfop = campo(10);
            if ((cfop.size() != 4 || !SoDigitos(cfop) || cfop[0] < u'1' || cfop[0] > u'7'))
                f << QStringLiteral("linha %1: CFOP \"%2\" inválido").arg(n).arg(cfop);
            // Issued or cancelled, the customer's document is a CPF's 11 digits or a CNPJ's 14:
            // the layout 1,00 takes no CNPJ with letters.
            const QString doc = campo(13);
            if (!doc.isEmpty() && !SoDigitos(doc))
                f << QStringLiteral("linha %1: documento do destinatário \"%2\" da nota %3 não é só de dígitos: o "
                                    "leiaute 1,00 da CAT-52 só aceita CPF de 11 e CNPJ de 14 dígitos")
                         .arg(n)
                         .arg(doc, chave);
            else if (!doc.isEmpty() && !(doc.size() == 11 ? CpfValido(doc) : CnpjValido(doc)))
                f << QStringLiteral("linha %1: documento do destinatário \"%2\" não é CPF nem CNPJ válido").arg(n).arg(doc);
            const QString uf = campo(20);
            if (!uf.isEmpty() && uf != u"EX" && !kUfs.contains(uf))
                f << QStringLiteral("linha %1: UF \"%2\"").arg(n).arg(uf);
            for (int k : {11, 12, 17, 22, 23, 24, 25})
                if (!campo(k).isEmpty())
                    f << QStringLiteral("linha %1: campo %2 devia estar vazio").arg(n).arg(k);
            esperado = sit == u"I" ? QStringLiteral("item") : QStringLiteral("doc");
        } else if (tipo == u"30") {
            if (campo(2).isEmpty())
                f << QStringLiteral("linha %1: item sem código").arg(n);
            if (!Decimal(campo(6), 4) || !Decimal(campo(7), 4) || !Decimal(campo(8), 2) || !Decimal(campo(10), 2))
                f << QStringLiteral("linha %1: quantidade, valores ou alíquota fora do formato").arg(n);
            if (!SituacaoIcmsCat52(campo(9)))
                f << QStringLiteral("linha %1, registro 30: situação tributária \"%2\" fora da tabela (origem 0 a 8 e "
                                    "código de tributação)")
                         .arg(n)
                         .arg(campo(9));
            // Quantities, values and rates carry no sign.
            const std::pair<int, const char*> semSinal[] = {
                {6, "quantidade"}, {7, "valor unitário"}, {8, "valor total do item"}, {10, "alíquota do ICMS"}};
            for (const auto& [k, nome] : semSinal)
                if (campo(k).startsWith(u'-'))
                    f << QStringLiteral("linha %1, registro 30: %2 \"%3\" negativo").arg(n).arg(QString::fromUtf8(nome), campo(k));
        } else if (tipo == u"40") {
            const QList<int> dinheiro = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            bool ok = true;
            for (int k : dinheiro)
                ok = ok && Decimal(campo(k), 2).has_value();
            for (int k : dinheiro)
                if (campo(k).startsWith(u'-'))
                    f << QStringLiteral("linha %1, registro 40: campo %2 \"%3\" negativo").arg(n).arg(k).arg(campo(k));
            if (!ok)
                f << QStringLiteral("linha %1: valor fora do formato 0,00").arg(n);
            else if (qRound64(*Decimal(campo(6), 2) * 100) != qRound64((*Decimal(campo(2), 2) + *Decimal(campo(9), 2)) * 100) ||
                     campo(12) != campo(2))
                f << QStringLiteral("linha %1: totais da nota incoerentes").arg(n);
            esperado = QStringLiteral("50");
        } else if (tipo == u"50") {
            if (linhas[i] != QStringLiteral("50|0|||||||||||||0,000|0,000"))
                f << QStringLiteral("linha %1: registro 50 diferente do fixo").arg(n);
            esperado = QStringLiteral("60");
        } else if (tipo == u"60") {
            if (linhas[i] != QStringLiteral("60|||"))
                f << QStringLiteral("linha %1: registro 60 diferente do fixo").arg(n);
            esperado = QStringLiteral("doc");
        } else if (tipo == u"90") {
            if (i != linhas.size() - 1)
                f << QStringLiteral("linha %1: registro 90 antes do fim").arg(n);
            const QStringList tipos = {"20", "30", "40", "50", "60"};
            for (int k = 0; k < tipos.size(); ++k) {
                const QString v = campo(k + 2);
                if (v.size() != 5 || !SoDigitos(v))
                    f << QStringLiteral("linha %1: contagem \"%2\" não tem 5 dígitos").arg(n).arg(v);
                else if (v.toInt() != contagem.value(tipos[k]))
                    f << QStringLiteral("linha %1: campo %2 conta %3 registros %4; o arquivo tem %5")
                             .arg(n)
                             .arg(k + 2)
                             .arg(v.toInt())
                             .arg(tipos[k])
                             .arg(contagem.value(tipos[k]));
            }
            esperado = QStringLiteral("fim");
        }
    }
    for (const QString& c : cancelados)
        if (emitidos.contains(c))
            f << QStringLiteral("nota %1 ao mesmo tempo emitida e cancelada").arg(c);
    if (!linhas.last().startsWith(u"90|"))
        f << QStringLiteral("o arquivo não termina com o registro 90");
    return f;
}

QStringList ConfereCat52Arquivo(const QString& caminho)
{
    QStringList f;
    const QByteArray a = LeTudo(caminho, f);
    return f.isEmpty() ? ConfereCat52(a) : f;
}

}  // namespace conferefiscal
