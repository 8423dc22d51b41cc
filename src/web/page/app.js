'use strict';
// The phone page: pairing, the book's password once, then 记一笔 and the
// lists of today and this month.  Everything is booked by the program on the
// computer; this page only asks and shows what it answers.

const $ = (id) => document.getElementById(id);
const state = { csrf: '', book: '', kind: 'expense', form: null, range: 'today' };

function show(view) {
  for (const v of ['pairView', 'loginView', 'mainView']) $(v).hidden = v !== view;
}

let messageTimer = 0;
function say(text, bad) {
  const m = $('message');
  m.textContent = text;
  m.className = bad ? 'message bad' : 'message';
  m.hidden = false;
  clearTimeout(messageTimer);
  messageTimer = setTimeout(() => { m.hidden = true; }, bad ? 6000 : 4000);
}

async function call(method, path, body) {
  const options = { method, headers: {}, credentials: 'same-origin', cache: 'no-store' };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.headers['X-CSRF-Token'] = state.csrf;
    options.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch (e) {
    return { ok: false, status: 0, data: { error: '连接不到电脑上的程序，请检查网络。' } };
  }
  let data = {};
  try { data = await response.json(); } catch (e) { data = { error: '程序的回答无法读取。' }; }
  if (response.status === 401) start();
  return { ok: response.ok, status: response.status, data };
}

// --- pairing and the book's password ---

function fragment() {
  const values = {};
  for (const part of location.hash.replace(/^#/, '').split('&')) {
    const [k, v] = part.split('=');
    if (k) values[k] = decodeURIComponent(v || '');
  }
  return values;
}

async function start() {
  const r = await call('GET', '/api/session');
  if (!r.ok) { say(r.data.error, true); return; }
  const s = r.data;
  if (!s.paired) {
    const f = fragment();
    $('pairCode').value = f.pair || '';
    const mine = (s.fingerprint || '').replace(/:/g, '');
    if (f.fp) {
      $('fingerprint').textContent = f.fp.toUpperCase() === mine.toUpperCase()
        ? '证书指纹与电脑上显示的一致。' : '证书指纹与二维码不一致！请不要继续配对。';
      $('fingerprint').className = f.fp.toUpperCase() === mine.toUpperCase() ? 'hint ok' : 'hint bad';
    } else {
      $('fingerprint').textContent = '证书指纹：' + s.fingerprint;
    }
    show('pairView');
    return;
  }
  state.csrf = s.csrf;
  // The code has done its work: it is not kept in the address.
  if (location.hash) history.replaceState(null, '', location.pathname);
  const books = s.books || [];
  if (!books.length) { show('loginView'); say('电脑上没有打开账簿。', true); return; }
  const remembered = localStorage.getItem('book');
  const open = books.find((b) => b.name === remembered && b.open) || books.find((b) => b.open);
  if (open) { await enterBook(open.name); return; }
  $('bookSelect').replaceChildren(...books.map((b) => new Option(b.name, b.name)));
  if (remembered) $('bookSelect').value = remembered;
  show('loginView');
  $('bookPassword').focus();
}

async function pair() {
  const code = $('pairCode').value.trim();
  if (!/^\d{8}$/.test(code)) { say('请输入电脑上显示的 8 位配对码。', true); return; }
  $('pairButton').disabled = true;
  const r = await call('POST', '/api/pair', { code, name: $('deviceName').value.trim() });
  $('pairButton').disabled = false;
  if (!r.ok) { say(r.data.error, true); return; }
  say('配对成功。');
  await start();
}

async function login() {
  const book = $('bookSelect').value;
  const r = await call('POST', '/api/login', { book, password: $('bookPassword').value });
  $('bookPassword').value = '';
  if (!r.ok) { say(r.data.error, true); return; }
  await enterBook(book);
}

async function enterBook(book) {
  const r = await call('GET', '/api/form?book=' + encodeURIComponent(book));
  if (!r.ok) {
    if (r.status === 403) { show('loginView'); $('bookSelect').replaceChildren(new Option(book, book)); }
    say(r.data.error, true);
    return;
  }
  state.book = book;
  state.form = r.data;
  localStorage.setItem('book', book);
  $('bookName').textContent = book;
  fillForm();
  show('mainView');
}

// --- 记一笔 ---

function options(select, names, chosen) {
  select.replaceChildren(...names.map(([name]) => new Option(name, name)));
  if (chosen && names.some(([n]) => n === chosen)) select.value = chosen;
}

function fillForm() {
  const f = state.form;
  options($('account'), f.accounts, f.defaultAccount);
  options($('target'), f.accounts, '');
  options($('member'), f.members, f.defaultMember);
  $('date').value = f.today;
  setKind(state.kind);
}

function categories() {
  return state.kind === 'income' ? state.form.income : state.kind === 'expense' ? state.form.expense : [];
}

function setKind(kind) {
  state.kind = kind;
  for (const b of document.querySelectorAll('.kinds button')) b.classList.toggle('on', b.dataset.kind === kind);
  const transfer = kind === 'transfer';
  $('categoryRow').hidden = transfer;
  $('suggestions').hidden = transfer;
  $('targetRow').hidden = !transfer;
  $('accountLabel').textContent = transfer ? '转出账户' : '账户';
  const f = state.form;
  $('category').value = kind === 'income' ? f.defaultIncome : kind === 'expense' ? f.defaultExpense : '';
  suggest();
}

// The names whose pinyin initials or name hold what was typed, as the
// desktop's boxes find them.
function matches(typed) {
  const t = typed.trim().toUpperCase();
  if (!t) return [];
  return categories().filter(([name, initials]) => initials.toUpperCase().includes(t) || name.toUpperCase().includes(t));
}

function suggest() {
  const typed = $('category').value;
  const exact = categories().some(([n]) => n === typed.trim());
  const found = exact ? [] : matches(typed).slice(0, 12);
  $('suggestions').replaceChildren(...found.map(([name]) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = name;
    b.addEventListener('click', () => { $('category').value = name; suggest(); $('amount').focus(); });
    return b;
  }));
}

// A typed text that stands for exactly one name becomes that name.
function completedCategory() {
  const typed = $('category').value.trim();
  if (categories().some(([n]) => n === typed)) return typed;
  const found = matches(typed);
  return found.length === 1 ? found[0][0] : typed;
}

async function save() {
  const body = {
    book: state.book, kind: state.kind, amount: $('amount').value.trim(), date: $('date').value,
    account: $('account').value, member: $('member').value, remark: $('remark').value,
  };
  if (state.kind === 'transfer') body.target = $('target').value;
  else body.category = $('category').value = completedCategory();
  $('saveButton').disabled = true;
  const r = await call('POST', '/api/entries', body);
  $('saveButton').disabled = false;
  if (!r.ok) {
    say(r.data.error, true);
    const field = { amount: 'amount', category: 'category', account: 'account', target: 'target', member: 'member', date: 'date', remark: 'remark' }[r.data.field];
    if (field) $(field).focus();
    return;
  }
  const lines = ['已保存。', ...(r.data.balances || [])];
  if (r.data.warning) lines.push(r.data.warning);
  for (const a of r.data.alerts || []) lines.push('提醒：' + a);
  if (r.data.budget && r.data.budget.status) lines.push(r.data.budget.status);
  if (r.data.budget && r.data.budget.message) lines.push(r.data.budget.message);
  say(lines.join('\n'), !!(r.data.warning || (r.data.alerts || []).length || (r.data.budget && r.data.budget.message)));
  $('amount').value = '';
  $('remark').value = '';
  suggest();
}

// --- 今天 / 本月 ---

const kindWords = { income: '收入', expense: '支出', transfer: '转账' };

async function showList(range) {
  state.range = range;
  const r = await call('GET', '/api/entries?book=' + encodeURIComponent(state.book) + '&range=' + range);
  if (!r.ok) { say(r.data.error, true); return; }
  $('totals').replaceChildren(
    Object.assign(document.createElement('span'), { textContent: '收入 ' + r.data.income }),
    Object.assign(document.createElement('span'), { textContent: '支出 ' + r.data.expense }));
  $('rows').replaceChildren(...r.data.rows.map((row) => {
    const li = document.createElement('li');
    li.className = row.kind;
    const what = row.kind === 'transfer' ? row.account + ' → ' + row.target : row.category;
    li.append(
      Object.assign(document.createElement('span'), { className: 'what', textContent: kindWords[row.kind] + ' · ' + what }),
      Object.assign(document.createElement('span'), { className: 'money', textContent: row.amount }),
      Object.assign(document.createElement('span'), {
        className: 'detail',
        textContent: [row.date, row.kind === 'transfer' ? '' : row.account, row.member, row.remark].filter(Boolean).join(' · '),
      }));
    if (row.own) {
      const b = document.createElement('button');
      b.textContent = '删除';
      b.addEventListener('click', () => removeRow(row, what));
      li.append(b);
    }
    return li;
  }));
  if (!r.data.rows.length)
    $('rows').append(Object.assign(document.createElement('li'), { className: 'hint', textContent: '没有记录。' }));
}

async function removeRow(row, what) {
  if (!confirm('确认删除 ' + row.date + ' ' + kindWords[row.kind] + ' ' + what + ' ' + row.amount + ' 吗？')) return;
  const r = await call('POST', '/api/entries/delete', { book: state.book, kind: row.kind, id: row.id });
  if (!r.ok) { say(r.data.error, true); return; }
  say('已删除。');
  await showList(state.range);
}

function tab(button) {
  for (const b of document.querySelectorAll('.tabs button')) b.classList.toggle('on', b === button);
  $('entryTab').hidden = button.dataset.tab !== 'entryTab';
  $('listTab').hidden = button.dataset.tab !== 'listTab';
  if (button.dataset.range) showList(button.dataset.range);
}

document.addEventListener('DOMContentLoaded', () => {
  $('pairButton').addEventListener('click', pair);
  $('loginButton').addEventListener('click', login);
  $('bookPassword').addEventListener('keydown', (e) => { if (e.key === 'Enter') login(); });
  $('saveButton').addEventListener('click', save);
  $('category').addEventListener('input', suggest);
  for (const b of document.querySelectorAll('.kinds button')) b.addEventListener('click', () => setKind(b.dataset.kind));
  for (const b of document.querySelectorAll('.tabs button')) b.addEventListener('click', () => tab(b));
  start();
});
