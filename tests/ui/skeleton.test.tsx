import { expect, test } from 'vitest';
import { render, screen } from '@testing-library/react';

test('jsdom and Testing Library are wired', () => {
  render(<h1>Varaza</h1>);
  expect(screen.getByRole('heading').textContent).toBe('Varaza');
});
