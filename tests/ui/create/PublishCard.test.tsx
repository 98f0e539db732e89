import { describe, expect, test } from 'vitest';
import { render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { PublishCard, type PublishCardProps } from '../../../ui/src/create/PublishCard';
import { idleRunner } from '../../../ui/src/tasks/taskRunner';
import { isolated } from '../support/isolated';

const idle: PublishCardProps = {
  runner: idleRunner,
  logRef: createRef(),
  enabled: true,
  interrupted: null,
  shareLink: null,
  copied: false,
  onPublish: () => {},
  onCopy: () => {},
  onOpenUrl: () => {},
};

describe('PublishCard', () => {
  test.each([
    { state: 'idle', total: 5, bar: null },
    { state: 'running', total: 0, bar: null },
    { state: 'running', total: 5, bar: '2/5' },
    { state: 'done', total: 5, bar: '2/5' },
  ] as const)('the progress row while $state of $total', ({ state, total, bar }) => {
    const { container } = render(
      <PublishCard {...idle} runner={{ ...idleRunner, state, progress: { done: 2, total } }} />,
    );
    expect(container.querySelector('.progress')?.textContent ?? null).toBe(bar);
  });

  test('the button reads "Publishing…" while running', () => {
    render(<PublishCard {...idle} enabled={false} runner={{ ...idleRunner, state: 'running' }} />);
    const button = screen.getByRole<HTMLButtonElement>('button');
    expect([button.textContent, button.disabled]).toEqual(['Publishing…', true]);
  });

  test('the interrupted warning holds its four lines, the name as plain text', () => {
    render(
      <PublishCard
        {...idle}
        interrupted={{
          galleryId: 'g1',
          name: '<b>A & B</b>',
          uploaded: 1,
          total: 3,
          url: 'https://v.test/g/t',
        }}
      />,
    );
    const lines = [...screen.getByRole('alert').children].map((child) => child.textContent);
    expect(lines).toEqual([
      'Publishing was interrupted',
      `Gallery “${isolated('<b>A & B</b>')}” was created, but uploading stopped partway through: 1 of 3 photos sent.`,
      'Gallery link: https://v.test/g/t',
      'Delete it from the Manage tab, then publish again.',
    ]);
    expect(screen.getByRole('link').getAttribute('href')).toBe('https://v.test/g/t');
  });

  test.each([
    { copied: false, label: 'Copy' },
    { copied: true, label: 'Copied!' },
  ])('the result row with the share link and $label', ({ copied, label }) => {
    const { container } = render(
      <PublishCard {...idle} shareLink="https://v.test/g/tok" copied={copied} />,
    );
    expect(container.querySelector('.gallery-result .path')?.textContent).toBe(
      'Gallery link: https://v.test/g/tok',
    );
    expect(screen.getByRole('button', { name: label })).toBeTruthy();
  });
});
