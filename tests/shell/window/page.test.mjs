// The page scheme, the content-security policy and the rules that keep the window on the
// application's own page.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';

import { eventually, openWindow, sleep, strayGraceMs } from './webdriver.mjs';

let window;
before(async () => {
  window = await openWindow();
});
after(async () => {
  await window?.close();
});

test('the built page loads with no console error and no policy violation', async () => {
  const { session, driver } = window;
  await eventually(
    () => session.run(() => document.getElementById('root')?.childElementCount > 0),
    'the page to draw',
  );
  assert.doesNotMatch(driver.output, /CONSOLE (JS|SECURITY|NETWORK)? ?ERROR|Refused to/);
  assert.equal(await session.run(() => document.title), 'Varaza');
});

test('page files are answered with their type, and HTML with the policy', async () => {
  const answers = await window.session.run(async () => {
    const entry = await (await fetch('/index.html')).text();
    const script = entry.match(/<script type="module" crossorigin src="([^"]+)"/)[1];
    const ask = async (path) => {
      const response = await fetch(path);
      const body = await response.text();
      return {
        path: path
          .replace(script, '<script>')
          .replace(script.replace('.js', '%2Ejs'), '<script>%2E'),
        status: response.status,
        type: response.headers.get('content-type'),
        policy: response.headers.get('content-security-policy'),
        isEntry: body === entry,
      };
    };
    return Promise.all(
      [
        '/index.html',
        '/',
        '/index',
        '/nowhere/at/all',
        '/assets',
        script,
        script + '/',
        script.replace('.js', '%2Ejs'),
        '/favicon.png',
        '/licenses-block.html',
      ].map(ask),
    );
  });
  const scriptHash = answers[0].policy.match(/'sha256-[A-Za-z0-9+/=]+'/)?.[0];
  assert.ok(scriptHash, answers[0].policy);
  const policy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
    `script-src 'self' ${scriptHash}; connect-src 'self'`;
  const html = { status: 200, type: 'text/html; charset=utf-8', policy, isEntry: true };
  const script = { status: 200, type: 'text/javascript', policy: null, isEntry: false };
  const expected = {
    '/index.html': html,
    '/': html,
    '/index': html,
    '/nowhere/at/all': html,
    '/assets': html,
    '<script>': script,
    '<script>/': script,
    '<script>%2E': script,
    '/favicon.png': { status: 200, type: 'image/png', policy: null, isEntry: false },
  };
  for (const { path, ...answer } of answers) {
    if (path === '/licenses-block.html') {
      // The licences fragment, fetched by the page, is HTML under the same policy.
      assert.deepEqual([answer.status, answer.type, answer.policy], [200, html.type, policy], path);
    } else {
      assert.deepEqual(answer, expected[path], path);
    }
  }
});

test('the policy blocks an inline script', async () => {
  const outcome = await window.session.run(
    () =>
      new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (event) =>
          setTimeout(() =>
            resolve({ directive: event.violatedDirective, ran: !!window.inlineRan }),
          ),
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
    await sleep(strayGraceMs);
    assert.equal(await session.url(), 'varaza://localhost/index.html', address);
  }
  // The page is still the same page: nothing reloaded it.
  assert.equal(await session.run(() => document.querySelector('iframe') !== null), true);
  assert.deepEqual(requests, []);
});
