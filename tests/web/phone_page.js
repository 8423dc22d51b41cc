// Drives Debian's Chromium (headless, at a phone's size) through the phone
// page of a running account-web: pair by the QR code's address, give the
// book's password, book an expense with type-ahead and find it in today's
// list.  Usage: node phone_page.js PAIRING_URL PASSWORD
// With ACCOUNT_PHONE_SCREENSHOTS=DIR it leaves screenshots of the page there.
'use strict';

const path = require('path');
const puppeteer = require('puppeteer-core');

const [url, password] = process.argv.slice(2);
const shots = process.env.ACCOUNT_PHONE_SCREENSHOTS;

function fail(message) {
  console.error('FAIL: ' + message);
  process.exit(1);
}

async function shot(page, name) {
  if (shots) await page.screenshot({ path: path.join(shots, name + '.png') });
}

async function visible(page, selector) {
  await page.waitForFunction((s) => {
    const e = document.querySelector(s);
    return e && !e.closest('[hidden]');
  }, { timeout: 15000 }, selector);
}

// The page's next message after `action`.
async function nextMessage(page, action) {
  const before = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
  await action();
  await page.waitForFunction((old) => {
    const m = document.querySelector('#message');
    return !m.hidden && m.textContent !== old;
  }, { timeout: 15000 }, before);
  return page.$eval('#message', (e) => e.textContent);
}

(async () => {
  if (!url || password === undefined) fail('usage: node phone_page.js PAIRING_URL PASSWORD');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // The program's certificate is its own, self-signed: the warning a phone shows once.
    ignoreHTTPSErrors: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--lang=zh-CN'],
    env: { ...process.env, LANG: 'zh_CN.UTF-8', LANGUAGE: 'zh_CN' },
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const sizes = [];
    page.on('response', async (r) => {
      try { sizes.push((await r.buffer()).length); } catch (e) { /* redirects have no body */ }
    });
    await page.goto(url, { waitUntil: 'networkidle0' });
    console.log('first load bytes ' + sizes.reduce((a, b) => a + b, 0));

    // Pairing: the code and the fingerprint come from the QR code's address.
    await visible(page, '#pairView');
    console.log(await page.$eval('#fingerprint', (e) => e.textContent));
    if ((await page.$eval('#pairCode', (e) => e.value)).length !== 8) fail('the code was not taken from the address');
    await shot(page, 'phone-pair');
    await page.tap('#pairButton');

    // The book's password, once for this phone.
    await visible(page, '#loginView');
    await page.type('#bookPassword', password);
    await page.tap('#loginButton');
    await visible(page, '#mainView');

    // 支出 is the default kind; the member and account come from the book's defaults.
    if (await page.$eval('#member', (e) => e.value) !== '爸爸') fail('the default member was not chosen');
    // An expense has one account: the transfer's second one is out of sight.
    if (await page.$eval('#targetRow', (e) => e.offsetParent !== null)) fail('an expense shows 转入账户');
    await page.type('#amount', '23.50');
    await page.$eval('#category', (e) => { e.value = ''; });
    await page.type('#category', 'cy');
    await page.waitForFunction(() => [...document.querySelectorAll('#suggestions button')].some((b) => b.textContent === '餐饮'));
    const offered = await page.$$eval('#suggestions button', (bs) => bs.map((b) => b.textContent));
    if (offered.join(',') !== '餐饮') fail('type-ahead offered ' + offered.join(','));
    await shot(page, 'phone-entry');
    const chip = await page.$('#suggestions button');
    await chip.tap();
    if (await page.$eval('#category', (e) => e.value) !== '餐饮') fail('the chosen category was not filled in');
    const saved = await nextMessage(page, () => page.tap('#saveButton'));
    console.log(saved);
    if (!saved.includes('已保存') || !saved.includes('现金 余额 -23.50')) fail('the save answered ' + saved);
    await shot(page, 'phone-saved');

    // Today's list with its total and the delete of the phone's own booking.
    await page.tap('.tabs button[data-range="today"]');
    await page.waitForFunction(() => document.querySelectorAll('#rows li.expense').length === 1);
    const row = await page.$eval('#rows li.expense', (e) => e.textContent);
    const totals = await page.$eval('#totals', (e) => e.textContent);
    console.log(row + ' / ' + totals);
    if (!row.includes('餐饮') || !row.includes('23.50') || !totals.includes('支出 23.50')) fail('today shows ' + row + ' ' + totals);
    if (!(await page.$('#rows li.expense button'))) fail('the own booking offers no 删除');
    await shot(page, 'phone-today');
    console.log('ok');
  } finally {
    await browser.close();
  }
})().catch((e) => fail(e.stack || String(e)));
