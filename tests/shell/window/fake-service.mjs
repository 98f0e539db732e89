// A real HTTP server on 127.0.0.1 standing in for the service in real-window tests: each
// test scripts its answers by method and path and reads back every request it received.
// Hand `service.url` to the test host as VARAZA_TEST_SERVICE_URL.
import { createServer } from 'node:http';

export class FakeService {
  static async start() {
    const service = new FakeService();
    await new Promise((resolve, reject) => {
      service.server.once('error', reject);
      service.server.listen(0, '127.0.0.1', resolve);
    });
    return service;
  }

  constructor() {
    this.routes = new Map();
    this.received = [];
    this.server = createServer((request, response) => this.#answer(request, response));
  }

  get url() {
    return `http://127.0.0.1:${this.server.address().port}`;
  }

  // Requests for `method` and `path` (query excluded) get `answers` in turn; the last one
  // repeats. An answer: {status = 200, json, body, headers = {}, delayMs = 0}, or a function
  // of the recorded request that gives one. Unscripted requests get 404 with an empty body.
  on(method, path, ...answers) {
    this.routes.set(`${method} ${path}`, { answers, next: 0 });
    return this;
  }

  requests(method, path) {
    return this.received.filter(
      (r) =>
        (method === undefined || r.method === method) && (path === undefined || r.path === path),
    );
  }

  // Forgets every scripted answer and every request received, for a test that must not
  // inherit the answers of the one before it.
  reset() {
    this.routes.clear();
    this.received.length = 0;
  }

  async stop() {
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }

  async #answer(request, response) {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const url = new URL(request.url, 'http://127.0.0.1');
    const recorded = {
      method: request.method,
      path: url.pathname,
      query: url.search,
      headers: request.headers,
      body: Buffer.concat(chunks),
      get text() {
        return this.body.toString('utf8');
      },
      get json() {
        return JSON.parse(this.text);
      },
    };
    this.received.push(recorded);

    const route = this.routes.get(`${request.method} ${url.pathname}`);
    if (!route || route.answers.length === 0) {
      response.writeHead(404).end();
      return;
    }
    const scripted = route.answers[Math.min(route.next, route.answers.length - 1)];
    route.next += 1;
    const answer = typeof scripted === 'function' ? await scripted(recorded) : scripted;
    if (answer.delayMs) await new Promise((resolve) => setTimeout(resolve, answer.delayMs));
    const headers = { ...(answer.headers ?? {}) };
    let body = answer.body ?? '';
    if (answer.json !== undefined) {
      headers['content-type'] ??= 'application/json';
      body = JSON.stringify(answer.json);
    }
    response.writeHead(answer.status ?? 200, headers).end(body);
  }
}
