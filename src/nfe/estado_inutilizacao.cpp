#include "nfe/estado_inutilizacao.h"

#include "invoice/item_nota.h"
#include "invoice/numeracao_nota.h"
#include "platform/clock.h"
#include "nfe/inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "orders/vinculos_nota.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "shell/variaveis.h"

namespace nfe::inut {

using estado::AindaNaPastaDeEnvio;

namespace {

// The numbering row of a voided number leaves the open ones: its series takes the next number.
constexpr const char* kFechaNumero = "update nf_controle set ok = 'S', nmcli = 'NF Inutilizada' where ok = 'N'";

// What the numbering row of a number passed over says: voided; its voiding handed over and not
// answered (the number may still be voided, or come back free); given up by the clerk where the
// authority no longer voids numbers.
const QString kNumeroInutilizado = QStringLiteral("NF Inutilizada");
const QString kNumeroSolicitado = QStringLiteral("Inutilização Solicitada");
const QString kNumeroNaoUtilizado = QStringLiteral("NF Não Utilizada");

// Creates the given-up numbers' table in an older data file.
void GaranteTabelaNaoUtilizados(db::Database& dados)
{
    static const QStringList tabela = [] {
        const QString arquivo = QStringLiteral("dados.mdb");
        return QStringList{schema::Statement(arquivo, QStringLiteral("CREATE TABLE nf_nao_utilizados")),
                           schema::Statement(arquivo, QStringLiteral("CREATE UNIQUE INDEX nf_nao_utilizados_numero"))};
    }();
    dados.EnsureSchema(QStringLiteral("select serie, nfnr, registrado, operador, motivo from nf_nao_utilizados where 0 = 1"),
                       tabela);
}

// The NF-e's state a number's voiding state stands for.
estado::Estado EstadoNfe(Situacao s)
{
    switch (s) {
    case Situacao::Livre: return estado::Estado::SemNota;
    case Situacao::Iniciada: return estado::Estado::EmDigitacao;
    case Situacao::Aguardando: return estado::Estado::Aguardando;
    case Situacao::Autorizada: return estado::Estado::Autorizada;
    case Situacao::Cancelada: return estado::Estado::Cancelada;
    case Situacao::Denegada: return estado::Estado::Denegada;
    case Situacao::Inutilizada: return estado::Estado::Inutilizada;
    case Situacao::Solicitada: return estado::Estado::Aguardando;
    case Situacao::NaoUtilizado: return estado::Estado::SemNota;
    }
    return estado::Estado::SemNota;
}

Situacao DoEstado(db::Database& dados, const estado::Situacao& nota)
{
    if (nota.inutilizacaoFora)
        return Situacao::Solicitada;
    switch (nota.estado) {
    case estado::Estado::SemNota: {
        // Items saved before any header took their stock: the number is begun all the same.
        const int itens = dados.Scalar(QStringLiteral("select count(*) from nf_corpo where serie = ? and nfnr = ?"),
                                       {nota.serie, nota.numero})
                              .toInt();
        if (itens > 0)
            return Situacao::Iniciada;
        return NumeroNaoUtilizado(dados, nota.serie, nota.numero) ? Situacao::NaoUtilizado : Situacao::Livre;
    }
    case estado::Estado::EmDigitacao: return Situacao::Iniciada;
    // A request signed in contingency may still be transmitted: the authority may get it.
    case estado::Estado::Aguardando:
    case estado::Estado::EmContingencia: return Situacao::Aguardando;
    case estado::Estado::Autorizada: return Situacao::Autorizada;
    case estado::Estado::Cancelada: return Situacao::Cancelada;
    case estado::Estado::Denegada: return Situacao::Denegada;
    case estado::Estado::Inutilizada: return Situacao::Inutilizada;
    }
    return Situacao::Livre;
}

}  // namespace

// The request and its recording are answered alike: what may be asked may be recorded.
QString Permite(Situacao s, Acao a, const QString& serie, const QString& numero)
{
    const QString nf = QStringLiteral("NF ") + serie + u'/' + numero + QStringLiteral(": ");
    if (s == Situacao::NaoUtilizado)
        return nf + QStringLiteral("o número foi registrado como não utilizado (lacuna da numeração).");
    if (a == Acao::Abandonar) {
        // Only a number nothing was written on: a begun invoice is sent on its number, and a
        // voiding out may still void it.
        if (s == Situacao::Livre)
            return {};
        if (s == Situacao::Iniciada)
            return nf + QStringLiteral("há uma NF-e iniciada neste número: conclua-a e envie-a.");
        if (s == Situacao::Solicitada)
            return nf + QStringLiteral("a inutilização do número foi enviada e aguarda o retorno da SEFAZ.");
    }
    // Its own request out: the same voiding may go again, and the authority's answer to it
    // (voided, 563 already registered, 241 used) ends the wait that no answer ended.
    if (s == Situacao::Solicitada)
        return {};
    // The authority voids only a number it never received: what it holds (authorised,
    // cancelled, denied) or may be holding (a request still out) is refused, and recording it
    // voided would hide the real outcome and give the stock back.
    if (s == Situacao::Livre || s == Situacao::Iniciada)
        return {};
    return nf + estado::Permite(EstadoNfe(s), estado::Acao::Inutilizar).recusa;
}

std::optional<ServicoEncerrado> InutilizacaoEncerradaNaEmpresa(db::Database& dados, const QDate& dia)
{
    const QString cUF = dados.Scalar(QStringLiteral("select cdUF from empresa")).toString();
    return InutilizacaoEncerrada(cUF, dia, Var.Ambiente);
}

bool NumeroNaoUtilizado(db::Database& dados, const QString& serie, const QString& numero)
{
    GaranteTabelaNaoUtilizados(dados);
    return dados.Scalar(QStringLiteral("select count(*) from nf_nao_utilizados where serie = ? and nfnr = ?"),
                        {serie.trimmed(), QString::number(numero.trimmed().toLongLong())})
               .toInt() > 0;
}

Situacao SituacaoDoNumero(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    // Whatever the monitor filed for the invoice is recorded before its state is read.
    return DoEstado(*banco, estado::SituacaoAtual(banco, serie, numero));
}

QString Recusa(const db::DatabasePtr& banco, Acao a, const QString& serie, const QString& numero)
{
    return Permite(SituacaoDoNumero(banco, serie, numero), a, serie, numero);
}

// Registra's writing, the state asked again inside its transaction only (the reader of the
// voiding's answers runs while the state is read afresh).
static QString GravaInutilizada(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                const QDate& hoje)
{
    db::Database& dados = *banco;
    // The register and the cooperative are attached before the transaction, which cannot
    // attach a file.
    const auto cadastro = saida::CadastroProdutos::Atual();
    const saida::ProdutosDaNota produtos(dados, cadastro);
    vinculos::VinculosDaNota vinculos(dados);
    // The invoice, its numbering row, the stock and the links are written together or not at all.
    db::Transaction t(banco);
    // Read again inside the transaction: another workstation may have recorded an outcome.
    const Situacao s = DoEstado(dados, estado::LeSituacao(banco, serie, numero));
    if (const QString r = Permite(s, Acao::Registrar, serie, numero); !r.isEmpty())
        return r;
    auto rs = dados.OpenRecordset(QStringLiteral("select * from nf_dados where serie = ? and nfnr = ?"), {serie, numero});
    if (rs.Eof()) {
        rs.AddNew();
        rs["serie"] = serie;
        rs["nfnr"] = numero;
        rs["dte"] = db::DateIso(hoje);
    } else {
        rs.Edit();
    }
    rs["ok"] = "I";
    rs["processada"] = "I";
    rs["motivo"] = "NF Inutilizada";
    rs.Update();
    if (s == Situacao::Iniciada || s == Situacao::Solicitada)
        saida::DevolveEstoqueDaNota(dados, cadastro, produtos, serie, numero);
    vinculos.LiberaNota(serie, numero);
    // A begun number leaves the open ones, and the numbering row written while its voiding was
    // out says what it is now: its series takes the next number.
    dados.Execute(QStringLiteral("update nf_controle set ok = 'S', nmcli = ? where serie = ? and nfnr = ? and "
                                 "(ok = 'N' or nmcli = ?)"),
                  {kNumeroInutilizado, serie, numero, kNumeroSolicitado});
    FechaProximosInutilizados(dados, serie);
    estado::EncerraEntregas(dados, estado::Pedido::Inutilizacao, serie, numero, QStringLiteral("inutilizada"));
    // A number voided takes no NF-e: what its requests were written from is kept no longer.
    estado::EsqueceCopiasEntregas(dados, serie, numero);
    t.Commit();
    return {};
}

QString Registra(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QDate& hoje)
{
    const Situacao antes = SituacaoDoNumero(banco, serie, numero);
    if (const QString r = Permite(antes, Acao::Registrar, serie, numero); !r.isEmpty())
        return r;
    return GravaInutilizada(banco, serie, numero, hoje);
}

namespace {

// The authority's status in the voiding's text answer ("" when there is none).
QString StatusDaResposta(const QString& id)
{
    const QString resposta = ArquivoResposta(id);
    if (id.isEmpty() || Var.PastaRetorno.isEmpty() || !fs::FileExists(resposta))
        return {};
    return LinhasResposta(fs::Resolve(resposta)).value(0).trimmed();
}

bool ErroDoMonitor(const QString& id)
{
    return !id.isEmpty() && !Var.PastaRetorno.isEmpty() && fs::FileExists(ArquivoErro(id));
}

// The accepted voiding of the request filed by the monitor under the month it was handed over
// in, or today's.
QString Aceitacao(const estado::Entrega& e, const QDate& hoje)
{
    if (e.chave.isEmpty() || Var.PastaAutorizados.isEmpty())
        return {};
    const QDate entregue = QDate::fromString(e.entregue.left(10), Qt::ISODate);
    for (const QDate& dia : {hoje, entregue})
        if (dia.isValid() && fs::FileExists(ArquivoConfirmacao(dia, e.chave)))
            return fs::Resolve(ArquivoConfirmacao(dia, e.chave));
    return {};
}

}  // namespace

estado::Desfecho DesfechoDaResposta(const estado::Entrega& e)
{
    const estado::Desfecho d = estado::DesfechoDoStatus(estado::Pedido::Inutilizacao, StatusDaResposta(e.chave));
    // Voided, whichever request of the number did it.
    if (d == estado::Desfecho::Registra || d == estado::Desfecho::JaRegistrado)
        return d;
    const bool erro = ErroDoMonitor(e.chave);
    if (d == estado::Desfecho::Continua && !erro)
        return d;
    // A refusal or an error report ends only the request it answers: the monitor's report names
    // nothing but the identifier, which every request of the number shares, so one found while
    // this request still lies in the send folder answers the request it replaced.
    const auto relatorio = erro ? text::ReadAllBytes(fs::Resolve(ArquivoErro(e.chave))) : std::optional<QByteArray>{};
    return estado::RelatorioDaEntrega(e, relatorio.value_or(QByteArray()), false, ArquivoPedido(e.chave))
               ? estado::Desfecho::Encerra
               : estado::Desfecho::Continua;
}

QString RespostaDoPedido(const QString& id)
{
    if (id.isEmpty() || Var.PastaRetorno.isEmpty())
        return {};
    const QString erro = ArquivoErro(id), resposta = ArquivoResposta(id);
    const bool temErro = fs::FileExists(erro);
    const estado::Desfecho d = estado::DesfechoDoStatus(estado::Pedido::Inutilizacao, StatusDaResposta(id));
    const bool voidou = d == estado::Desfecho::Registra || d == estado::Desfecho::JaRegistrado;
    const bool temResposta = fs::FileExists(resposta);
    if (!temErro && !temResposta)
        return {};
    // Read before the send folder is looked at: a request taken in between was not taken then.
    if (AindaNaPastaDeEnvio(ArquivoPedido(id))) {
        if (temErro)
            fs::DeleteFile(fs::Resolve(erro));
        if (temResposta && !voidou)
            fs::DeleteFile(fs::Resolve(resposta));
        return voidou ? resposta : QString();
    }
    return temErro ? erro : resposta;
}

RespostaLida RegistraResposta(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                              const QDate& hoje)
{
    RespostaLida lida;
    const auto e = estado::EntregaAberta(*banco, estado::Pedido::Inutilizacao, serie, numero);
    if (!e)
        return lida;
    auto empresa = banco->OpenRecordset(QStringLiteral("select cpf from empresa"));
    const QString cnpj = empresa.Eof() ? QString() : text::DocumentoSemMascara(empresa["cpf"].toString());
    empresa.Close();
    if (const QString aceita = Aceitacao(*e, hoje);
        !aceita.isEmpty() && InutilizacaoArquivadaAceita(aceita, cnpj, serie, numero, Var.Ambiente)) {
        lida.status = QStringLiteral("102");
        lida.desfecho = estado::Desfecho::Registra;
        lida.gravada = db::Repete(banco, [&] { return GravaInutilizada(banco, serie, numero, hoje); }).isEmpty();
        return lida;
    }
    // An earlier request's answers found while this one lies in the send folder go first.
    RespostaDoPedido(e->chave);
    lida.status = StatusDaResposta(e->chave);
    lida.desfecho = DesfechoDaResposta(*e);
    switch (lida.desfecho) {
    case estado::Desfecho::JaRegistrado:
        // The authority holds a voiding of the number (563, with the earlier one's protocol) or
        // holds it voided (256): the number is voided, whichever request did it.
        lida.gravada = db::Repete(banco, [&] { return GravaInutilizada(banco, serie, numero, hoje); }).isEmpty();
        break;
    case estado::Desfecho::Encerra:
        db::Repete(banco, [&] {
            estado::EncerraEntregas(*banco, estado::Pedido::Inutilizacao, serie, numero,
                                    lida.status.isEmpty() ? QStringLiteral("erro do monitor")
                                                          : QStringLiteral("SEFAZ: rejeição ") + lida.status);
        });
        break;
    case estado::Desfecho::Registra:  // accepted, its archive not filed yet: it records the number
    case estado::Desfecho::Continua: break;
    }
    return lida;
}

QString Entrega(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& id,
                const std::function<QString()>& grava)
{
    if (const auto fim = InutilizacaoEncerradaNaEmpresa(*banco, clk::Date()))
        return QStringLiteral("Nada foi enviado. ") + AvisoInutilizacaoEncerrada(*fim, Var.Ambiente);
    if (QString r = Recusa(banco, Acao::Solicitar, serie, numero); !r.isEmpty())
        return r;
    return db::Repete(banco, [&]() -> QString {
        db::Transaction t(banco);
        const Situacao s = DoEstado(*banco, estado::LeSituacao(banco, serie, numero));
        if (QString r = Permite(s, Acao::Solicitar, serie, numero); !r.isEmpty())
            return r;
        if (QString falha = grava(); !falha.isEmpty())
            return falha;
        estado::RegistraPedidoEntregue(*banco, estado::Pedido::Inutilizacao, serie, numero, id);
        t.Commit();
        return {};
    });
}

QString RegistraNaoUtilizado(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                             const QDate& hoje, const QString& operador)
{
    const auto fim = InutilizacaoEncerradaNaEmpresa(*banco, hoje);
    if (!fim)
        return QStringLiteral("NF ") + serie + u'/' + numero +
               QStringLiteral(": a SEFAZ do estado da empresa inutiliza números; solicite a inutilização.");
    if (QString r = Recusa(banco, Acao::Abandonar, serie, numero); !r.isEmpty())
        return r;
    GaranteTabelaNaoUtilizados(*banco);
    return db::Repete(banco, [&]() -> QString {
        db::Transaction t(banco);
        // Read again under the write lock: another workstation may have begun or voided it.
        const Situacao s = DoEstado(*banco, estado::LeSituacao(banco, serie, numero));
        if (QString r = Permite(s, Acao::Abandonar, serie, numero); !r.isEmpty())
            return r;
        banco->Execute(QStringLiteral("insert into nf_nao_utilizados (serie, nfnr, registrado, operador, motivo) "
                                      "values (?, ?, ?, ?, ?)"),
                       {serie, numero, db::DateIso(hoje), operador,
                        QStringLiteral("Inutilização encerrada pela SEFAZ (%1)").arg(fim->fonte).left(200)});
        banco->Execute(QStringLiteral("update nf_controle set nmcli = ? where serie = ? and nfnr = ? and ok = 'S' "
                                      "and nmcli = ?"),
                       {kNumeroNaoUtilizado, serie, numero, kNumeroSolicitado});
        FechaProximosInutilizados(*banco, serie);
        t.Commit();
        return {};
    });
}

int RegistraRespostas(const db::DatabasePtr& banco, const QDate& hoje)
{
    QList<std::pair<QString, QString>> fora;
    {
        estado::GaranteTabelaEntregas(*banco);
        auto rs = banco->OpenRecordset(
            QStringLiteral("select distinct serie, nfnr from nf_entregas where desfecho is null and tipo = 'INUT'"));
        for (; !rs.Eof(); rs.MoveNext())
            fora.append({rs["serie"].toString(), rs["nfnr"].toString()});
    }
    int n = 0;
    for (const auto& [serie, numero] : fora)
        if (RegistraResposta(banco, serie, numero, hoje).gravada)
            ++n;
    return n;
}

QString RegistraArquivada(const db::DatabasePtr& banco, const QString& caminho, const QString& serie,
                          const QString& numero, const QDate& hoje)
{
    auto empresa = banco->OpenRecordset(QStringLiteral("select cpf from empresa"));
    const QString cnpj = empresa.Eof() ? QString() : text::DocumentoSemMascara(empresa["cpf"].toString());
    if (!InutilizacaoArquivadaAceita(caminho, cnpj, serie, numero, Var.Ambiente))
        return QStringLiteral("O XML de confirmação não traz a inutilização da NF ") + serie + u'/' + numero +
               QStringLiteral(" aceita pela SEFAZ!");
    return Registra(banco, serie, numero, hoje);
}

// The numbers passed over ahead of the numbering: while the series' next number is voided, its
// voiding is out, or the clerk gave it up, and it has no numbering row, its row is written closed
// saying which, so that the next invoice takes the number after it at once. A number further on
// stays where it is: the numbers before it are still to be used.
int FechaProximosInutilizados(db::Database& dados, const QString& serie)
{
    for (int fechados = 0;; ++fechados) {
        const QString numero = QString::number(saida::ProximoNumero(dados, serie));
        QString texto;
        if (dados.Scalar(QStringLiteral("select count(*) from nf_dados where serie = ? and nfnr = ? and ok = 'I'"),
                         {serie, numero})
                .toInt() > 0)
            texto = kNumeroInutilizado;
        else if (estado::EntregaAberta(dados, estado::Pedido::Inutilizacao, serie, numero))
            // The authority may void it, or the NF-e of that number be refused (206): it is
            // issued by no invoice while the voiding is out, nor taken as voided before it is.
            texto = kNumeroSolicitado;
        else if (NumeroNaoUtilizado(dados, serie, numero))
            texto = kNumeroNaoUtilizado;
        if (texto.isEmpty() ||
            dados.Execute(QStringLiteral("insert or ignore into nf_controle (serie, nfnr, cdcli, nmcli, ok, dt) "
                                         "values (?, ?, 0, ?, 'S', ?)"),
                          {serie, numero, texto, db::DateIso(clk::Date())}) == 0)
            return fechados;
    }
}

int FechaNumerosInutilizados(db::Database& dados)
{
    // Numbers voided before the voiding closed their numbering row still stand open there and
    // would hold their series; the invoice row says they are voided.
    return db::Repete(dados.shared_from_this(), [&] {
        return dados.Execute(QString::fromLatin1(kFechaNumero) +
                             QStringLiteral(" and exists (select 1 from nf_dados d where d.serie = nf_controle.serie "
                                            "and d.nfnr = nf_controle.nfnr and d.ok = 'I')"));
    });
}

}  // namespace nfe::inut
