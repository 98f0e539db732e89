import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, test, vi } from 'vitest';
import { Modal } from '../../../ui/src/frame/Modal';

function open(props: { closeLabel?: string; closeOnEscape?: boolean }) {
  const onDismiss = vi.fn();
  const view = render(
    <>
      <input aria-label="outside" autoFocus />
      <Modal className="about-modal" onDismiss={onDismiss} {...props}>
        <h2>Title</h2>
        <button type="button">Inside</button>
      </Modal>
    </>,
  );
  return { onDismiss, ...view };
}

describe('dialog conventions', () => {
  test('a click on the layer dismisses; a click inside the box does not reach it', async () => {
    const { onDismiss, container } = open({});
    await userEvent.click(screen.getByRole('button', { name: 'Inside' }));
    await userEvent.click(screen.getByRole('heading'));
    expect(onDismiss).not.toHaveBeenCalled();
    await userEvent.click(container.querySelector('.modal-overlay')!);
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  test.each([
    [
      'a dialog with a cross and Escape (Settings, About)',
      { closeLabel: 'Close', closeOnEscape: true },
      true,
      1,
    ],
    [
      'a dialog with a cross, deaf to Escape (Licences)',
      { closeLabel: 'Close', closeOnEscape: false },
      true,
      0,
    ],
    ['a confirmation: no cross, Escape cancels', { closeOnEscape: true }, false, 1],
    ['the conflict prompt: no cross, deaf to Escape', {}, false, 0],
  ])('%s', async (_, props, hasCross, escapes) => {
    const { onDismiss } = open(props);
    expect(screen.queryByRole('button', { name: 'Close' }) !== null).toBe(hasCross);
    await userEvent.keyboard('{Escape}');
    expect(onDismiss).toHaveBeenCalledTimes(escapes);
    if (hasCross) {
      const cross = screen.getByRole('button', { name: 'Close' });
      expect(cross.textContent).toBe('×');
      await userEvent.click(cross);
      expect(onDismiss).toHaveBeenCalledTimes(escapes + 1);
    }
  });

  test('Escape is listened to only while the dialog is open', () => {
    const { onDismiss, unmount } = open({ closeOnEscape: true });
    unmount();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onDismiss).not.toHaveBeenCalled();
  });

  test('the dialog takes no focus and carries no dialog role', () => {
    const { container } = open({ closeLabel: 'Close', closeOnEscape: true });
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'outside' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(container.querySelector('.modal-overlay > .modal.about-modal')).not.toBeNull();
  });
});
