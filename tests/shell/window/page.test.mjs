// The page scheme, the content-security policy and the rules that keep the window on the
// application's own page.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';

import { openWindow, sleep } from './webdriver.mjs';

const policy =
  "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
  "script-src 'self'; connect-src 'self'";

let window;
before(async () => {
  window = await openWindow();
});
after(async () => {
  await window?.close();
});

test('page files are answered with their type, and HTML with the policy', async () => {
  const answers = await window.session.run(async () => {
    const entry = await (await fetch('/index.html')).text();
    const ask = async (path) => {
      const response = await fetch(path);
      const body = await response.text();
      return {
        path,
        status: response.status,
        type: response.headers.get('content-type'),
        policy: response.headers.get('content-security-policy'),
        isEntry: body === entry,
      };
    };
    return Promise.all(
      ['/index.html', '/', '/index', '/nowhere/at/all', '/app.js', '/app.js/', '/app%2Ejs',
        '/style.css', '/shell-api.js'].map(ask),
    );
  });
  const html = { status: 200, type: 'text/html', policy, isEntry: true };
  const script = { status: 200, type: 'text/javascript', policy: null, isEntry: false };
  const expected = {
    '/index.html': html,
    '/': html,
    '/index': html,
    '/nowhere/at/all': html,
    '/app.js': script,
    '/app.js/': script,
    '/app%2Ejs': script,
    '/style.css': { status: 200, type: 'text/css', policy: null, isEntry: false },
    '/shell-api.js': script,
  };
  for (const { path, ...answer } of answers) assert.deepEqual(answer, expected[path], path);
});

test('the policy blocks an inline script', async () => {
  const outcome = await window.session.run(
    () =>
      new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (event) =>
          setTimeout(() => resolve({ directive: event.violatedDirective, ran: !!window.inlineRan })),
        );
        const script = document.createElement('script');
        script.textContent = 'window.inlineRan = true';
        document.body.append(script);
      }),
  );
  assert.deepEqual(outcome, { directive: 'script-src-elem', ran: false });
});

test('the window never leaves the page and opens no other window', async (t) => {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.end('<h1>elsewhere</h1>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const elsewhere = `http://127.0.0.1:${server.address().port}/`;

  const { session } = window;
  const opened = await session.run((elsewhere) => {
    const frame = document.createElement('iframe');
    frame.src = elsewhere + 'frame';
    document.body.append(frame);
    return [window.open(elsewhere + 'popup'), window.open('/index.html')].map((w) => w === null);
  }, elsewhere);
  assert.deepEqual(opened, [true, true]);

  for (const address of [elsewhere + 'page', 'file:///etc/hostname', 'about:blank']) {
    await session.run((address) => {
      window.location.href = address;
    }, address);
    await sleep(300);
    assert.equal(await session.url(), 'varaza://localhost/index.html', address);
  }
  // The page is still the same page: nothing reloaded it.
  assert.equal(await session.run(() => document.querySelector('iframe') !== null), true);
  assert.deepEqual(requests, []);
});
